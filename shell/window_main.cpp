// SPDX-License-Identifier: GPL-3.0-or-later
// qel-window: the windowed environment.  qel starts it with its own
// arguments once they ask for a window.
#include "shell/gui_entry.h"

int main(int argc, char** argv) { return runGui(argc, argv); }
