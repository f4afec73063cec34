// SPDX-License-Identifier: GPL-3.0-or-later
// qel-window: the windowed environment.  qel starts it with its own
// arguments once they ask for a window.
#include "shell/gui_entry.h"

#include <csignal>

int main(int argc, char** argv) {
    // Past a file size limit a write fails and its writer reports it; the
    // window goes on and the old file stays.
    std::signal(SIGXFSZ, SIG_IGN);
    return runGui(argc, argv);
}
