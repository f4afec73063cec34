// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui_entry.h"

#include "engine/build_stamp.h"
#include "platform/message_box.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QLockFile>
#include <QProxyStyle>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// How long a new window waits for the open one before it starts on its own.
constexpr std::chrono::milliseconds kPatience{3000};

// What the desktop opens the window with: programs, libraries, workspaces.
const QStringList kHandedSuffixes{QStringLiteral("lcp"), QStringLiteral("lcl"), QStringLiteral("qel")};

// The platform's style, with plain text buttons in dialogs and message boxes
// as current desktops show them.
class CQelStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void installTerminateHandler() {
    qel::setTerminateBox(
        [](const std::string& text) { qel::showMessage(QString::fromStdString(text), qel::MessageIcon::Error); });
    qel::installTerminateHandler();
}

// Qt ends the process abruptly when it finds no window system; say so plainly
// instead, and point to the mode that needs none.
bool haveWindowSystem(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform")
            return true;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

QtMessageHandler g_previousHandler = nullptr;

// Qt aborts when the display it was given cannot be opened (a DISPLAY whose
// server is gone, say); end with the usual status and a plain line instead
// of a core dump. Qt's own warnings before it still say which display.
void reportUnusableDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (g_previousHandler)
            g_previousHandler(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "qel: cannot open a window on the display %s (%s); qel --execute FILE runs a program "
                 "without windows (see qel --help)\n",
                 display && *display ? display : "given", qPrintable(message.section('\n', 0, 0)));
    std::fflush(stderr);
    std::_Exit(1);
}

// The application, built while a display that cannot be opened ends the
// process plainly.
std::unique_ptr<CQelApp> openDisplay(int& argc, char** argv) {
    g_previousHandler = qInstallMessageHandler(reportUnusableDisplay);
    auto application = std::make_unique<CQelApp>(argc, argv);
    qInstallMessageHandler(g_previousHandler);
    return application;
}

// The value of the window option `name`, before Qt takes its options out.
QString optionValue(int argc, char** argv, std::string_view name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

// The named file, absolute, when it is of a kind the open window takes; else
// empty.  One that is missing goes too: the open window says so.
QString fileToHandOver(const QStringList& arguments) {
    const QFileInfo file(qel::namedFile(arguments));
    if (file.filePath().isEmpty() || !kHandedSuffixes.contains(file.suffix()))
        return {};
    return file.absoluteFilePath();
}

void bringToFront(QWidget& window, const QString& activationToken) {
    // The window system's permission to take the focus, which the new
    // window's start-up got and passes on.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

// What this start of the window brings from its command line and environment.
struct StartRequest {
    QStringList arguments;    // without the program's name
    QString displayOption;    // the value of -display
    QString activationToken;  // the window system's permission to take the focus
};

enum class Start { HandedOver, Refused, OnItsOwn };

// Hands the named file to the window open on this display, if there is one
// that answers; otherwise the window starts on its own and, unless another
// window answers there, listens for the files that later starts hand over.
Start meetOpenWindow(CQelApp& app, const StartRequest& request, std::unique_ptr<qel::HandOverListener>& listener) {
    const QString socket = qel::currentWindowSocketPath(request.displayOption);
    if (socket.isEmpty())
        return Start::OnItsOwn;
    // One start at a time looks and listens, so that files opened together
    // all reach the window that starts first.
    QLockFile lock(socket + QStringLiteral(".lock"));
    lock.tryLock(static_cast<int>(kPatience.count()));
    bool takeOver = false;
    if (const QString file = fileToHandOver(request.arguments); !file.isEmpty()) {
        const qel::HandOverResult result =
            qel::handFileToRunningWindow(socket, file, request.activationToken, kPatience);
        switch (result.status) {
        case qel::HandOverStatus::Done: return Start::HandedOver;
        case qel::HandOverStatus::Refused:
            qel::showMessage(QStringLiteral("The open window cannot open the file: %1.").arg(result.message),
                             qel::MessageIcon::Error);
            return Start::Refused;
        case qel::HandOverStatus::NoAnswer:
            std::fprintf(stderr, "qel: %s; a new window opens\n", qPrintable(result.message));
            takeOver = true;
            break;
        case qel::HandOverStatus::NoWindow: break;
        }
    }
    listener = listenForHandedFiles(app, socket, takeOver);
    return Start::OnItsOwn;
}

}  // namespace

std::unique_ptr<qel::HandOverListener> listenForHandedFiles(CQelApp& app, const QString& socketPath, bool takeOver) {
    auto listener =
        std::make_unique<qel::HandOverListener>(kHandedSuffixes, [&app](const QString& file, const QString& token) {
            if (CMainFrame* frame = app.MainFrame())
                bringToFront(*frame, token);
            app.OpenFromDesktop(file);
        });
    if (listener->Listen(socketPath, takeOver))
        return listener;
    if (!listener->ErrorString().isEmpty())
        std::fprintf(stderr, "qel: files opened later start windows of their own (%s: %s)\n", qPrintable(socketPath),
                     qPrintable(listener->ErrorString()));
    return nullptr;
}

int runGui(int argc, char** argv) {
    if (!haveWindowSystem(argc, argv)) {
        std::fputs(
            "qel: no display to open windows on; qel --execute FILE runs a program without windows "
            "(see qel --help)\n",
            stderr);
        return 1;
    }
    StartRequest request;
    request.displayOption = optionValue(argc, argv, "-display");
    request.activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const std::unique_ptr<CQelApp> app = openDisplay(argc, argv);
    // The desktop entry the window system matches the window with.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.qelwright.Qelwright"));
    QApplication::setStyle(new CQelStyle);
    installTerminateHandler();
    request.arguments = QCoreApplication::arguments();
    if (!request.arguments.isEmpty())
        request.arguments.removeFirst();
    std::unique_ptr<qel::HandOverListener> listener;
    switch (meetOpenWindow(*app, request, listener)) {
    case Start::HandedOver: return 0;
    case Start::Refused: return 1;
    case Start::OnItsOwn: break;
    }
    if (!app->InitInstance(request.arguments))
        return 1;
    if (listener)
        listener->StartOpening();
    const int code = QApplication::exec();
    // A window that is closing takes no more files.
    listener.reset();
    app->ExitInstance();
    return code;
}
