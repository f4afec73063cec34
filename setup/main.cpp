// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setup_app.h"

int main(int argc, char** argv) {
    setup::CSetupApp app(argc, argv);
    return app.Run();
}
