// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/gui_entry.h"

#include "engine/build_stamp.h"
#include "platform/message_box.h"
#include "shell/qel_app.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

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

}  // namespace

int runGui(int argc, char** argv) {
    if (!haveWindowSystem(argc, argv)) {
        std::fputs(
            "qel: no display to open windows on; qel --execute FILE runs a program without windows "
            "(see qel --help)\n",
            stderr);
        return 1;
    }
    const std::unique_ptr<CQelApp> app = openDisplay(argc, argv);
    // The desktop entry the window system matches the window with.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.qelwright.Qelwright"));
    QApplication::setStyle(new CQelStyle);
    installTerminateHandler();
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!app->InitInstance(arguments))
        return 1;
    const int code = QApplication::exec();
    app->ExitInstance();
    return code;
}
