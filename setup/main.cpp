// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setup_app.h"

#include <csignal>

int main(int argc, char** argv) {
    // Past a file size limit a copy fails and is reported; the old files stay.
    std::signal(SIGXFSZ, SIG_IGN);
    setup::CSetupApp app(argc, argv);
    return app.Run();
}
