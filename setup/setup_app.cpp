// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setup_app.h"

#include "setup/setup_dialog.h"

#include <QProxyStyle>

namespace setup {
namespace {

// The platform's style, with plain text buttons in message boxes as current
// desktops show them.
class PlainButtonStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

CSetupApp::CSetupApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("setup"));
    setOrganizationName(QStringLiteral("TRVA"));
    setStyle(new PlainButtonStyle);
}

// The files to install are the ones beside the setup program, wherever it
// was started from: the current folder of a shell or a launcher may be any
// folder, the user's home among them.
int CSetupApp::Run() {
    CSetupDlg dialog(applicationDirPath().toStdString());
    dialog.exec();
    return 0;
}

}  // namespace setup
