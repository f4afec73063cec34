#pragma once
// The command-line mode of qel: runs one compiled program without any window,
// printing the console text to standard output and message boxes to standard
// error.

namespace qel {

// True when the arguments ask for the command-line mode (any "--" option or -h).
bool isCommandLineMode(int argc, char** argv);

// Runs the mode; returns the process exit status: 0 the run ended normally,
// 1 the program could not be compiled or loaded, 2 a bad command line,
// 3 the run was broken off (step limit, stop, object budget, failure).
int runCommandLine(int argc, char** argv);

}  // namespace qel
