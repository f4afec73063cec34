// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/installation.h"

#include "setup/desktop_entry.h"
#include "setup/install_copy.h"
#include "setup/uninstall_list.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace setup {
namespace {

// The program files are the files of the source folder and its library
// folder, which the environment needs beside its program to compile; a source
// without a library folder simply has none to install.
CopyReport copyProgramFiles(const fs::path& source, const fs::path& destination) {
    CopyReport report = copyFolderFiles(source, destination);
    std::error_code error;
    // A source without "lib" keeps the first report as it is. The status is taken without
    // following links, so a link named "lib" counts as no library folder.
    if (report.ok && fs::is_directory(fs::symlink_status(source / "lib", error))) {
        CopyReport library = copyFolderTree(source / "lib", destination / "lib");
        // What the first copy wrote goes in front, which keeps the order of writing. The merged
        // report takes its ok and error from the library copy, and holds both lists even if that
        // copy failed partway.
        library.written.insert(library.written.begin(), report.written.begin(), report.written.end());
        report = library;
    }
    return report;
}

// Unlike "lib", the samples folder is not optional: copyFolderTree fails when it is missing.
CopyReport copyExampleFiles(const fs::path& source, const fs::path& destination) {
    return copyFolderTree(source / "samples", destination / "samples");
}

// Only a distributable folder is installed from: a build folder holds test
// programs and no examples, a source folder no programs.
bool isDistributableFolder(const fs::path& source, PathStyle style) {
    std::error_code error;
    // Both files must be there, the marker and the program under the name its style gives it. With
    // the error code passed in, a missing file answers false instead of throwing.
    return fs::is_regular_file(source / kDistMarker, error) &&
           fs::is_regular_file(source / programFileName(style), error);
}

std::string readTextFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The distributable folder's desktop entry, made to start the installed
// program; written paths go into `written`.
bool writeDesktopEntry(const InstallRequest& request, const fs::path& destination, std::vector<fs::path>& written) {
    const fs::path entry = request.sourceFolder / kDesktopEntryName;
    std::error_code error;
    // Having no desktop folder, or no entry in the source, is not a failure: nothing is written
    // and the caller shows no message.
    if (request.desktopFolder.empty() || !fs::is_regular_file(entry, error))
        return true;
    fs::create_directories(request.desktopFolder, error);
    const fs::path target = request.desktopFolder / kDesktopEntryName;
    if (error || !writeFileWhole(target, desktopEntryFor(readTextFile(entry), destination)))
        return false;
    // Recorded only once the file is in place.
    written.push_back(target);
    return true;
}

// A copy step that throws (out of memory, say) has failed like any other;
// what it wrote before goes into `written` all the same.
template <typename Copy>
bool copied(Copy copy, std::vector<fs::path>& written) {
    try {
        const CopyReport report = copy();
        // Taken over before ok is looked at, so the files of a copy that failed halfway also reach
        // the uninstall list.
        written.insert(written.end(), report.written.begin(), report.written.end());
        return report.ok;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string programFileName(PathStyle style) { return style == PathStyle::Windows ? "qel.exe" : "qel"; }

// Runs the checks first, then the program files, the desktop entry, the examples and last the list
// of what was written. Failures are shown through `show` as they happen, while the closing message
// is only returned.
InstallOutcome runInstallation(const InstallRequest& request, const MessageSink& show) {
    const PathCheck check = checkInstallPath(request.path, request.style);
    if (!check.accepted) {
        show({check.message, MessageIcon::None});
        // The default outcome has finished == false, which keeps the dialog open.
        return {};
    }
    const fs::path destination(check.path);
    const bool copiesAnything = request.programFiles || request.exampleFiles;
    // Calling an empty std::function would throw, so it is tested first. The question is about the
    // setup program's own file in the source folder.
    const std::optional<std::string> package =
        request.packageOf ? request.packageOf(request.sourceFolder / "setup") : std::nullopt;
    // Comes before the test for a distributable folder, so a packaged setup gives this answer and
    // not the advice to build one. The outcome is finished but not succeeded, and nothing has been
    // copied.
    if (package)
        return {true,
                check.path,
                false,
                {"Qelwright is installed already, from its package " + *package +
                     ": start it with the command qel, or from the desktop's menu of programs.\n"
                     "Setup installs Qelwright only from a distributable folder.",
                 MessageIcon::None}};
    // With both flags off this test is skipped, and the run ends as a success that wrote nothing.
    if (copiesAnything && !isDistributableFolder(request.sourceFolder, request.style)) {
        show({"Setup installs only from a distributable folder, and " + request.sourceFolder.string() +
                  " is none.\nMake one with: cmake --build BUILD --target dist\nthen run setup from BUILD/dist.",
              MessageIcon::Stop});
        return {true, check.path, false, {"Installation aborted.", MessageIcon::Stop}};
    }
    bool programOk = true;
    bool examplesOk = true;
    const fs::path& source = request.sourceFolder;
    std::vector<fs::path> written;
    if (request.programFiles && !copied([&] { return copyProgramFiles(source, destination); }, written)) {
        programOk = false;
        show({"Can't copy program files.", MessageIcon::Exclamation});
    }
    // Tried only after a complete program copy. A failure here is shown but leaves programOk
    // alone, so the installation still counts as successful.
    if (request.programFiles && programOk && !writeDesktopEntry(request, destination, written))
        show({"Can't write the desktop entry into " + request.desktopFolder.string() + ".", MessageIcon::Exclamation});
    // Does not depend on the program copy: one run can report both failures.
    if (request.exampleFiles && !copied([&] { return copyExampleFiles(source, destination); }, written)) {
        examplesOk = false;
        show({"Can't copy example files.", MessageIcon::Exclamation});
    }
    const fs::path list = destination / kUninstallListName;
    // Written last, since only now is `written` complete, and also after a failed step, so that a
    // partial installation is listed too. A run that wrote nothing leaves an earlier list alone.
    if (!written.empty() && !writeFileWhole(list, uninstallListText(list, written)))
        show({"Can't write the list of installed files " + list.string() + ".", MessageIcon::Exclamation});
    // A step that was not asked for keeps its flag at true and cannot spoil the result.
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
