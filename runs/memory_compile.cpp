// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/memory_compile.h"

#include "compiler/compiler.h"
#include "runs/compiler_command.h"

#include <cerrno>
#include <cstring>

namespace qel {

namespace {

// Parses the same argument list a separate vrk process would be started with, so compiles in this
// process cannot drift from the Compile command. The source is set after parsing and replaces
// whatever the arguments gave for it.
vrk::Options optionsOf(const CompilerCommand& command, const std::string& sourcePath) {
    const vrk::CommandLine line = vrk::parseCommandLine(command.arguments);
    vrk::Options options = line.options;
    options.source = sourcePath;
    return options;
}

}  // namespace

vrk::Options compilerOptionsFromSettings(const std::string& sourcePath,
                                         const std::vector<std::string>& libraryFolders) {
    return compilerOptionsFrom(sourcePath, withLibraryFolders(readCompilerSettings(), libraryFolders));
}

vrk::Options compilerOptionsFrom(const std::string& sourcePath, const CompilerSettings& settings) {
    return optionsOf(makeCompilerCommand(programFolder(), sourcePath, settings, ""), sourcePath);
}

std::vector<std::filesystem::path> compilerStandardDirs() { return vrk::standardLibraryDirs(); }

std::string PrivateRunFolder::Write(const std::string& name, const std::string& compiled) {
    if (!m_dir.isValid()) {
        m_error = m_dir.error();
        return {};
    }
    std::string path = m_dir.filePath(name);
    // Each attempt overwrites m_error, so a success resets it to 0 and clears the error of an
    // earlier failure.
    m_error = files::replaceFile(path, compiled);
    return m_error == 0 ? path : std::string();
}

// With no error number recorded, strerror(0) would read like a success; EIO stands in as a general
// failure.
std::string PrivateRunFolder::Error() const { return std::strerror(m_error != 0 ? m_error : EIO); }

}  // namespace qel
