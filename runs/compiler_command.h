#pragma once
// The compiler's command line: vrk beside the environment's own executable,
// the source path, then the options the settings ask for, in a fixed order.
// The arguments are kept as a list, so that a path with blanks or shell
// characters stays one argument; the text form is for messages only.

#include <string>
#include <vector>

namespace qel {

struct CompilerCommand {
    std::string program;            // full path of vrk
    std::vector<std::string> arguments;
    // The command line as shown to the user: program, then each argument after one blank.
    std::string text() const;
};

// Reads "FCCode", "NoOptimizing", "Verbose", "NoWarnings", "LibraryPath" from the
// settings store in that order and builds the command for `sourcePath`.
CompilerCommand makeCompilerCommand(const std::string& executableFolder, const std::string& sourcePath);

// Folder of the running executable (without a trailing slash).
std::string executableFolder();

}  // namespace qel
