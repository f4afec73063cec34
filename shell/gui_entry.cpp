#include "shell/gui_entry.h"

#include "platform/message_box.h"
#include "shell/integration.h"
#include "shell/qel_app.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#if QEL_WITH_BUILD_STAMP
#include "engine/build_stamp.h"
#endif

namespace {

#if !QEL_WITH_BUILD_STAMP
[[noreturn]] void terminateHandler() {
    static const char* const text = "term_func was called by terminate.";
    std::fputs(text, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
    qel::showMessage(QString::fromLatin1(text), qel::MessageIcon::Error);
    std::_Exit(-1);
}
#endif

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
#if QEL_WITH_BUILD_STAMP
    qel::setTerminateBox([](const std::string& text) {
        qel::showMessage(QString::fromStdString(text), qel::MessageIcon::Error);
    });
    qel::installTerminateHandler();
#else
    std::set_terminate(terminateHandler);
#endif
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

}  // namespace

int runGui(int argc, char** argv) {
    if (!haveWindowSystem(argc, argv)) {
        std::fputs("qel: no display to open windows on; qel --execute FILE runs a program without windows "
                   "(see qel --help)\n",
                   stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setStyle(new CQelStyle);
    installTerminateHandler();
    CQelApp app;
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty())
        arguments.removeFirst();
    if (!app.InitInstance(arguments))
        return 1;
    const int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
