// SPDX-License-Identifier: GPL-3.0-or-later
// qel: the command line, which hands over to the window program when a
// window is wanted.
#include "shell/cli/command_line.h"

#include <csignal>

int main(int argc, char** argv) {
    // Past a file size limit a write fails and is reported; the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    return qel::runQel(argc, argv);
}
