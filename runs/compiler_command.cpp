// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/compiler_command.h"

#include "core/install_layout.h"
#include "platform/settings_reader.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qel {
namespace {

// Finds the vrk compiler and puts together the command line that runs it. The program folder is
// tried first, then the folders of PATH, and the stored settings become options after the source
// path. The shorter overloads of makeCompilerCommand fill in the settings and PATH and end in the
// longest one, which does the work. Nothing is started here: a compiler that can't be found is
// reported in the command's notFound text.
bool isRunnable(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    // The file type is tested too because X_OK also succeeds on folders that may be entered.
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The first runnable vrk in the folders of a PATH-style list; empty when none.
// An empty entry means the current folder, as for the shell.
std::string findOnPath(const std::string& searchPath) {
    std::size_t start = 0;
    // `<=` lets a trailing colon count as an empty last entry: for "/bin:" the second round starts
    // at 5, the size, and tries ./vrk. After the last entry `start` is size + 1, which ends the
    // loop.
    while (start <= searchPath.size()) {
        std::size_t end = searchPath.find(':', start);
        if (end == std::string::npos)
            end = searchPath.size();
        const std::string folder = end > start ? searchPath.substr(start, end - start) : ".";
        if (const std::string candidate = folder + "/vrk"; isRunnable(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

}  // namespace

std::string CompilerCommand::text() const {
    std::string line = program;
    // Joined by single spaces without quoting, so an argument holding a space looks like two.
    for (const std::string& a : arguments)
        line += " " + a;
    return line;
}

CompilerSettings readCompilerSettings() {
    CompilerSettings s;
    s.fcCode = settings::read(settings::FCCode) != 0;
    s.noOptimizing = settings::read(settings::NoOptimizing) != 0;
    s.verbose = settings::read(settings::Verbose) != 0;
    s.noWarnings = settings::read(settings::NoWarnings) != 0;
    s.libraryPath = settings::readText(settings::LibraryPath);
    return s;
}

CompilerSettings withLibraryFolders(CompilerSettings settings, const std::vector<std::string>& folders,
                                    std::vector<std::string>* left) {
    std::string path;
    for (const std::string& folder : folders) {
        // A semicolon separates the entries of the library path, so a folder containing one would
        // be read as several. Such folders are skipped and appended to `left`, which may be null.
        if (folder.find_first_of(":;") != std::string::npos) {
            if (left)
                left->push_back(folder);
            continue;
        }
        path += folder + ";";
    }
    // The given folders come before the stored path: "a" and "b" with "lib" give "a;b;lib". With
    // an empty stored path the result would be "a;b;", hence the removal of the last semicolon.
    settings.libraryPath = path + settings.libraryPath;
    if (!settings.libraryPath.empty() && settings.libraryPath.back() == ';')
        settings.libraryPath.pop_back();
    return settings;
}

CompilerCommand makeCompilerCommand(const std::string& folder, const std::string& sourcePath,
                                    const CompilerSettings& settings, const std::string& searchPath) {
    CompilerCommand command;
    command.program = folder + "/vrk";
    // When neither place has a runnable file, `program` keeps the path beside qel and only
    // notFound tells that it can't be run.
    if (!isRunnable(command.program)) {
        if (std::string found = findOnPath(searchPath); !found.empty())
            command.program = std::move(found);
        else
            command.notFound = "vrk was looked for beside qel in " + folder + ", and on PATH (" +
                               (searchPath.empty() ? std::string("empty") : searchPath) + ")";
    }
    command.arguments.push_back(sourcePath);
    if (settings.fcCode)
        command.arguments.push_back("/FC");
    if (settings.noOptimizing)
        command.arguments.push_back("/NOOPTIMIZE");
    if (settings.verbose)
        command.arguments.push_back("/VERBOSE");
    if (settings.noWarnings)
        command.arguments.push_back("/NOWARNINGS");
    if (!settings.libraryPath.empty())
        command.arguments.push_back("/LIBPATH:" + settings.libraryPath);
    return command;
}

CompilerCommand makeCompilerCommand(const std::string& folder, const std::string& sourcePath,
                                    const CompilerSettings& settings) {
    const char* path = std::getenv("PATH");
    // getenv gives null for an unset variable, from which no std::string may be made.
    return makeCompilerCommand(folder, sourcePath, settings, path ? path : "");
}

CompilerCommand makeCompilerCommand(const std::string& folder, const std::string& sourcePath) {
    return makeCompilerCommand(folder, sourcePath, readCompilerSettings());
}

std::string programFolder() { return layout::current().programs.string(); }

}  // namespace qel
