// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compiler's command line: vrk (beside the environment's own executable,
// else on PATH), the source path, then the options the settings ask for, in a
// fixed order.  The arguments are kept as a list, so that a path with blanks
// or shell characters stays one argument; the text form is for messages only.

#include <string>
#include <vector>

namespace qel {

// The compiler options of "Settings\\Compiler".
struct CompilerSettings {
    bool fcCode = false;
    bool noOptimizing = false;
    bool verbose = false;
    bool noWarnings = false;
    std::string libraryPath;  // empty: none
};

// Reads "FCCode", "NoOptimizing", "Verbose", "NoWarnings", "LibraryPath" from
// the settings store in that order.
CompilerSettings readCompilerSettings();

// The settings with `folders` searched before the library path.  A folder
// whose name holds a separator of the path (":" or ";") cannot be named in
// it and is left out; it is returned in `left` (when given).
CompilerSettings withLibraryFolders(CompilerSettings settings, const std::vector<std::string>& folders,
                                    std::vector<std::string>* left = nullptr);

struct CompilerCommand {
    std::string program;  // full path of vrk
    std::vector<std::string> arguments;
    // When no vrk was found: where it was looked for, as one line for the
    // user ("beside qel in /opt/q, and on PATH (/usr/bin:/bin)"); `program`
    // is then the path beside the executable.  Empty when found.
    std::string notFound;
    // The command line as shown to the user: program, then each argument after one blank.
    std::string text() const;
};

// Builds the command for `sourcePath` with the given options; vrk is looked
// for in `programFolder`, then in each folder of `searchPath` (PATH's form).
CompilerCommand makeCompilerCommand(const std::string& programFolder, const std::string& sourcePath,
                                    const CompilerSettings& settings, const std::string& searchPath);

// As above with the process's PATH, and the settings read now when none are given.
CompilerCommand makeCompilerCommand(const std::string& programFolder, const std::string& sourcePath,
                                    const CompilerSettings& settings);
CompilerCommand makeCompilerCommand(const std::string& programFolder, const std::string& sourcePath);

// The folder of qel and vrk that were installed with the running program
// (without a trailing slash); qel-window lies elsewhere in an installation.
std::string programFolder();

}  // namespace qel
