// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/install_layout.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace qel::layout {
namespace {

// The install folders relative to the prefix, as the build was configured.
constexpr const char* kBinDir = QEL_INSTALL_BINDIR;
constexpr const char* kLibexecDir = QEL_INSTALL_LIBEXECDIR;
constexpr const char* kDataDir = QEL_INSTALL_DATADIR;
constexpr const char* kDocDir = QEL_INSTALL_DOCDIR;

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

// The prefix that `folder` lies in as `relative` (say /usr for /usr/bin and
// "bin"); nothing when the folder does not end with those names.
std::optional<fs::path> prefixOf(const fs::path& folder, const fs::path& relative) {
    fs::path prefix = folder.lexically_normal();
    if (!prefix.empty() && !prefix.has_filename())
        prefix = prefix.parent_path();  // a trailing separator
    fs::path tail = relative.lexically_normal();
    std::vector<fs::path> names(tail.begin(), tail.end());
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name->empty())
            continue;
        if (prefix.filename() != *name)
            return std::nullopt;
        prefix = prefix.parent_path();
    }
    return prefix;
}

// The source tree named by a build tree's mark, when there is one.
std::optional<fs::path> markedSourceTree(const fs::path& folder) {
    std::ifstream mark(folder / kBuildTreeMark);
    std::string line;
    if (!mark || !std::getline(mark, line) || line.empty())
        return std::nullopt;
    fs::path source(line);
    if (!source.is_absolute() || !isFolder(source))
        return std::nullopt;
    return source;
}

// An installation under a prefix: the program is in the programs' folder or
// in the window program's, and the data folder is there.
std::optional<fs::path> installedPrefix(const fs::path& folder) {
    for (const char* relative : {kBinDir, kLibexecDir}) {
        std::optional<fs::path> prefix = prefixOf(folder, relative);
        if (prefix && isFolder(*prefix / kDataDir))
            return prefix;
    }
    return std::nullopt;
}

}  // namespace

InstallLayout layoutFor(const fs::path& programFolder) {
    InstallLayout layout;
    if (std::optional<fs::path> source = markedSourceTree(programFolder)) {
        layout.kind = InstallLayout::Kind::BuildTree;
        layout.programs = layout.windowPrograms = programFolder;
        layout.library = *source / "lib";
        layout.guide = *source / "docs" / "language.md";
        layout.examples = *source / "samples";
    } else if (std::optional<fs::path> prefix = installedPrefix(programFolder)) {
        layout.kind = InstallLayout::Kind::Prefix;
        layout.programs = *prefix / kBinDir;
        layout.windowPrograms = *prefix / kLibexecDir;
        layout.library = *prefix / kDataDir / "lib";
        layout.guide = *prefix / kDocDir / "language.md";
        layout.examples = *prefix / kDocDir / "examples";
    } else {
        layout.kind = InstallLayout::Kind::Folder;
        layout.programs = layout.windowPrograms = programFolder;
        layout.library = programFolder / "lib";
        layout.guide = programFolder / "language.md";
        layout.examples = programFolder / "samples";
    }
    return layout;
}

fs::path runningProgramFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return ".";
    return self.parent_path();
}

const InstallLayout& current() {
    static const InstallLayout layout = layoutFor(runningProgramFolder());
    return layout;
}

}  // namespace qel::layout
