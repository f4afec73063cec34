// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compiler's command line:
//   vrk SOURCE [/FC] [/NOOPTIMIZE] [/VERBOSE] [/NOWARNINGS] [/LIBPATH:DIRS]
// with the long forms --no-optimize, --verbose, --no-warnings, --libpath DIRS,
// -o/--output FILE, --diagnostics=FORM, -h/--help and --version.  DIRS are separated by ":" or ";".  The switches with
// "/" are recognised by name (any case), so an absolute source path that
// begins with "/" is still a path.

#include "compiler/diagnostics.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vrk {

struct Options {
    std::string source;
    bool fcCode = false;
    bool optimize = true;
    bool verbose = false;
    bool warnings = true;
    std::vector<std::filesystem::path> libraryDirs;
    std::string output;  // empty: beside the source (outputPathFor)
    MessageForm messageForm = MessageForm::Standard;
};

struct CommandLine {
    enum class Action { Compile, Help, Version, Error } action = Action::Compile;
    Options options;
    std::string error;  // for Action::Error
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The folders of a library path, separated by ":" or ";" (empty entries are skipped).
std::vector<std::filesystem::path> splitLibraryPath(const std::string& list);

// The form that a --diagnostics value names ("gnu" or "standard"); nullopt
// for any other value.
std::optional<MessageForm> messageFormNamed(const std::string& name);

const char* usageText();

}  // namespace vrk
