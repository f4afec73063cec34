// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/library_path.h"

#include "compiler/includes.h"
#include "compiler/options.h"
#include "core/file_access.h"
#include "core/workspace_file.h"

#include <algorithm>
#include <system_error>

namespace qel::lsp {
namespace fs = std::filesystem;

namespace {

// Far more than a workspace of many thousand entries takes.
constexpr std::size_t kMaxWorkspaceBytes = std::size_t(16) << 20;

// Works out the folders to search for a document's includes. readClientSettings stores the
// client's folders; libraryDirsFor then joins them with those from workspace files beside the
// document and those of the command line, in that order. Since addOnce keeps a folder's first
// occurrence, an earlier source decides its place. Workspace files are read anew on each request,
// so edits to them take effect without a restart.
void addOnce(std::vector<fs::path>& dirs, const fs::path& dir) {
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
        dirs.push_back(dir);
}

// By the rule of path's "/", an absolute dir replaces base. Normalising lets addOnce see
// repetitions: "lib/../a" and "a" both become "/p/a" under "/p".
fs::path from(const fs::path& base, const fs::path& dir) { return (base / dir).lexically_normal(); }

std::vector<fs::path> libraryDirsOf(const fs::path& workspaceFile, const fs::path& folder) {
    const files::ReadResult file = files::readRegularFile(workspaceFile.string(), kMaxWorkspaceBytes);
    if (file.status != files::ReadStatus::Ok)
        return {};
    workspace::WorkspaceData data;
    try {
        data = workspace::readWorkspace(file.bytes);
    } catch (const workspace::FormatError&) {
        // A malformed workspace counts as one without libraries, so the search goes on with the
        // other sources.
        return {};
    }
    std::vector<fs::path> dirs;
    for (const workspace::EntryRecord& entry : data.entries)
        if (!entry.path.empty() && vrk::isLibraryName(entry.path))
            addOnce(dirs, from(folder, fs::path(entry.path).parent_path()));
    return dirs;
}

}  // namespace

void readClientSettings(const nlohmann::json& object, const fs::path& base, LibrarySettings& settings) {
    if (!object.is_object())
        return;
    // "libpath" as on the command line, "includePath" as other servers call it.
    auto path = object.find("libraryPath");
    // The first of the three names that is present is used, even if its value then turns out to be
    // of an unusable type.
    for (const char* other : {"libpath", "includePath"})
        if (path == object.end())
            path = object.find(other);
    if (path != object.end()) {
        std::vector<fs::path> named;
        if (path->is_string())
            named = vrk::splitLibraryPath(path->get<std::string>());
        else if (path->is_array())
            for (const nlohmann::json& dir : *path)
                if (dir.is_string() && !dir.get_ref<const std::string&>().empty())
                    named.emplace_back(dir.get<std::string>());
        // An empty array or null clears the earlier folders; a value of another type, such as a
        // number, leaves them alone.
        if (path->is_string() || path->is_array() || path->is_null()) {
            settings.clientDirs.clear();
            for (const fs::path& dir : named)
                addOnce(settings.clientDirs, from(base, dir));
        }
    }
    if (const auto warnings = object.find("warnings"); warnings != object.end() && warnings->is_boolean())
        settings.warnings = warnings->get<bool>();
}

std::vector<fs::path> workspaceLibraryDirs(const fs::path& folder) {
    std::vector<fs::path> workspaces;
    std::error_code ec;
    // With ec nothing is thrown by the iteration: a folder that cannot be opened yields no files,
    // and an error midway keeps those found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".qel")
            workspaces.push_back(it->path());
    // Directory order is unspecified; sorting keeps the search order the same from call to call.
    std::sort(workspaces.begin(), workspaces.end());
    std::vector<fs::path> dirs;
    for (const fs::path& workspace : workspaces)
        for (const fs::path& dir : libraryDirsOf(workspace, folder))
            addOnce(dirs, dir);
    return dirs;
}

std::vector<fs::path> libraryDirsFor(const LibrarySettings& settings, const std::string& documentPath) {
    std::vector<fs::path> dirs;
    for (const fs::path& dir : settings.clientDirs)
        addOnce(dirs, dir);
    const fs::path document(documentPath);
    // A document named by a URI that is no file path has no folder to look in.
    if (document.is_absolute())
        for (const fs::path& dir : workspaceLibraryDirs(document.parent_path()))
            addOnce(dirs, dir);
    for (const fs::path& dir : settings.commandLineDirs)
        addOnce(dirs, dir);
    return dirs;
}

}  // namespace qel::lsp
