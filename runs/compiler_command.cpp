#include "runs/compiler_command.h"

#include "platform/settings_store.h"

#include <filesystem>
#include <system_error>

namespace qel {

std::string CompilerCommand::text() const {
    std::string line = program;
    for (const std::string& a : arguments)
        line += " " + a;
    return line;
}

CompilerCommand makeCompilerCommand(const std::string& folder, const std::string& sourcePath) {
    const bool fcCode = settings::read(settings::FCCode) != 0;
    const bool noOptimizing = settings::read(settings::NoOptimizing) != 0;
    const bool verbose = settings::read(settings::Verbose) != 0;
    const bool noWarnings = settings::read(settings::NoWarnings) != 0;
    const std::string libraryPath = settings::readText(settings::LibraryPath);

    CompilerCommand command;
    command.program = folder + "/vrk";
    command.arguments.push_back(sourcePath);
    if (fcCode)
        command.arguments.push_back("/FC");
    if (noOptimizing)
        command.arguments.push_back("/NOOPTIMIZE");
    if (verbose)
        command.arguments.push_back("/VERBOSE");
    if (noWarnings)
        command.arguments.push_back("/NOWARNINGS");
    if (!libraryPath.empty())
        command.arguments.push_back("/LIBPATH:" + libraryPath);
    return command;
}

std::string executableFolder() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    return self.parent_path().string();
}

}  // namespace qel
