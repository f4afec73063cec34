// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starts the windowed environment with the program's arguments and returns the
// process exit code.
int runGui(int argc, char** argv);
