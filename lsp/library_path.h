// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the includes of a document are looked for, besides its own folder
// and the standard library: the folders the client names (initialization
// options or configuration), the folders of the libraries that a workspace
// file (".qel") beside the document lists, and the server's --libpath.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace qel::lsp {

struct LibrarySettings {
    std::vector<std::filesystem::path> clientDirs;       // absolute
    std::vector<std::filesystem::path> commandLineDirs;  // absolute
    bool warnings = true;                                // the compiler's warnings are shown
};

// Takes "libraryPath" (also named "libpath" or "includePath": a string of
// folders separated by ":" or ";", or an array of folders) and "warnings"
// (a boolean) from a settings object;
// relative folders are taken from `base`.  Other members and values of
// other types are ignored.
void readClientSettings(const nlohmann::json& object, const std::filesystem::path& base, LibrarySettings& settings);

// The folders of the library entries (".lcl") of the workspace files in
// `folder`, in the files' name order and then in entry order; entries with
// relative paths count from `folder`.  Unreadable or malformed workspace
// files add nothing.
std::vector<std::filesystem::path> workspaceLibraryDirs(const std::filesystem::path& folder);

// The include path for the document that a compile names `documentPath`,
// without repetitions.
std::vector<std::filesystem::path> libraryDirsFor(const LibrarySettings& settings, const std::string& documentPath);

}  // namespace qel::lsp
