// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of the compiler: read the sources, resolve them, write the compiled
// program next to the source.  Messages, the progress line and the summary go
// to `out` as they arise.

#include "compiler/options.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vrk {

enum ExitStatus : int {
    kWritten = 0,  // also: a library checked without errors
    kSourceErrors = 1,
    kBadInvocation = 2,  // bad command line, unreadable source, unwritable output
};

// The compiled program's path: the source path up to the first ".lcp" of its
// file name (its folders are kept as they are), followed by ".vrk"; a file
// name without ".lcp" gets ".vrk" as its extension.
std::string outputPathFor(const std::string& source);

// Folders of the standard library that was installed with the running
// program (core/install_layout.h).
std::vector<std::filesystem::path> standardLibraryDirs();

int compile(const Options& options, const std::vector<std::filesystem::path>& standardDirs, std::ostream& out);

// The whole command-line program; main() only forwards to it.
int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace vrk
