// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel's command line: the help and version texts, the command-line mode that
// runs one compiled program without any window (console text on standard
// output, message boxes on standard error), and the hand-over to the windowed
// program for everything else.  Nothing here loads the window system's
// libraries, so that a run from the command line starts quickly.

#include <string>

namespace qel {

struct CliOptions;
struct PrivateCompile;
class StopSignals;

// Runs a compiled program as --execute does, with the options' settings;
// returns the exit status.
int runCompiledProgram(const std::string& vrkPath, const CliOptions& options, StopSignals& stopSignals);
// How the options compile a term or a program read from standard input.
PrivateCompile privateCompileFor(const CliOptions& options);

// Returns the process exit status (cli_options.h names them); does not
// return when the window takes over.
int runQel(int argc, char** argv);

}  // namespace qel
