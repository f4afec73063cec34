// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiles that the environment runs inside its own process: the options
// they use are the ones the Compile command would pass to vrk at this moment,
// and what they make is written into a private temporary folder of its own,
// never beside a source.

#include "compiler/check.h"
#include "core/file_access.h"
#include "runs/compiler_command.h"

#include <memory>
#include <string>

namespace qel {

// The compiler's options as vrk would receive them now for `sourcePath`
// (the settings "FCCode", "NoOptimizing", "Verbose", "NoWarnings",
// "LibraryPath"), with the workspace's `libraryFolders` searched before the
// library path.
vrk::Options compilerOptionsFromSettings(const std::string& sourcePath,
                                         const std::vector<std::string>& libraryFolders = {});
// The same with the given compiler settings in place of the stored ones.
vrk::Options compilerOptionsFrom(const std::string& sourcePath, const CompilerSettings& settings);

// The standard library folders vrk beside this program reads.
std::vector<std::filesystem::path> compilerStandardDirs();

// A folder of its own for one run's compiled program and output file; it
// and everything in it are removed when the object goes.
class PrivateRunFolder {
public:
    // Writes `compiled` as `name` (a ".vrk" file name) into the folder and
    // returns its full path; empty when it cannot be written, and Error()
    // says why.
    std::string Write(const std::string& name, const std::string& compiled);
    // The system's text for what the last Write failed at.
    std::string Error() const;

private:
    files::PrivateFolder m_dir{"qel-run-"};
    int m_error = 0;
};

}  // namespace qel
