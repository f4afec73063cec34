#include "setup/setup_app.h"

#include "setup/setup_dialog.h"

namespace setup {

CSetupApp::CSetupApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("setup"));
    setOrganizationName(QStringLiteral("TRVA"));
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
