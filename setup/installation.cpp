// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installation.h"

#include "setup/install_copy.h"

#include <exception>

namespace fs = std::filesystem;

namespace setup {
namespace {

// The program files are the files of the source folder and its library
// folder, which the environment needs beside its program to compile; a source
// without a library folder simply has none to install.
CopyReport copyProgramFiles(const fs::path& source, const fs::path& destination) {
    CopyReport report = copyFolderFiles(source, destination);
    std::error_code error;
    if (report.ok && fs::is_directory(fs::symlink_status(source / "lib", error)))
        report = copyFolderTree(source / "lib", destination / "lib");
    return report;
}

CopyReport copyExampleFiles(const fs::path& source, const fs::path& destination) {
    return copyFolderTree(source / "samples", destination / "samples");
}

// Only a distributable folder is installed from: a build folder holds test
// programs and no examples, a source folder no programs.
bool isDistributableFolder(const fs::path& source, PathStyle style) {
    std::error_code error;
    return fs::is_regular_file(source / kDistMarker, error) &&
           fs::is_regular_file(source / programFileName(style), error);
}

// A copy step that throws (out of memory, say) has failed like any other.
template <typename Copy>
bool copied(Copy copy) {
    try {
        return copy().ok;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string programFileName(PathStyle style) { return style == PathStyle::Windows ? "qel.exe" : "qel"; }

InstallOutcome runInstallation(const InstallRequest& request, const MessageSink& show) {
    const PathCheck check = checkInstallPath(request.path, request.style);
    if (!check.accepted) {
        show({check.message, MessageIcon::None});
        return {};
    }
    const fs::path destination(check.path);
    const bool copiesAnything = request.programFiles || request.exampleFiles;
    if (copiesAnything && !isDistributableFolder(request.sourceFolder, request.style)) {
        show({"Setup installs only from a distributable folder, and " + request.sourceFolder.string() +
                  " is none.\nMake one with: cmake --build BUILD --target dist\nthen run setup from BUILD/dist.",
              MessageIcon::Stop});
        return {true, check.path, false, {"Installation aborted.", MessageIcon::Stop}};
    }
    bool programOk = true;
    bool examplesOk = true;
    const fs::path& source = request.sourceFolder;
    if (request.programFiles && !copied([&] { return copyProgramFiles(source, destination); })) {
        programOk = false;
        show({"Can't copy program files.", MessageIcon::Exclamation});
    }
    if (request.exampleFiles && !copied([&] { return copyExampleFiles(source, destination); })) {
        examplesOk = false;
        show({"Can't copy example files.", MessageIcon::Exclamation});
    }
    InstallOutcome outcome{true, check.path, programOk && examplesOk, {}};
    if (outcome.succeeded)
        outcome.closing = {"Installation successful. To start QEL run '" + programFileName(request.style) +
                               "'-file from directory: " + check.path,
                           MessageIcon::None};
    else
        outcome.closing = {"Installation aborted.", MessageIcon::Stop};
    return outcome;
}

}  // namespace setup
