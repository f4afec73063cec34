// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel's command line: the help and version texts, the command-line mode that
// runs one compiled program without any window (console text on standard
// output, message boxes on standard error), and the hand-over to the windowed
// program for everything else.  Nothing here loads the window system's
// libraries, so that a run from the command line starts quickly.

namespace qel {

// Returns the process exit status (cli_options.h names them); does not
// return when the window takes over.
int runQel(int argc, char** argv);

}  // namespace qel
