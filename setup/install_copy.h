// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying of the installation with the standard library's file system calls.
//
// Only the destination is ever written.  Symbolic links in the source are
// skipped, never followed, so no link can pull files from elsewhere or lead a
// write astray; a link met in the destination where a file or folder is to be
// written is replaced by the real thing, so the link's target stays untouched.
// Each file is written beside its final name and renamed over it, which also
// updates a program that is running from the destination.

#include <filesystem>
#include <string>
#include <vector>

namespace setup {

struct CopyReport {
    bool ok = true;
    std::string error;  // the first failure: what and why, for diagnostics
    // What the copy wrote, in order: each file, and each folder it created
    // (not the ones that were there already).
    std::vector<std::filesystem::path> written;
};

// The regular files directly inside source (not its subfolders) into
// destination, which is created when missing.
CopyReport copyFolderFiles(const std::filesystem::path& source, const std::filesystem::path& destination);

// The folder source with all its subfolders into destination.  A missing
// source is a failure.
CopyReport copyFolderTree(const std::filesystem::path& source, const std::filesystem::path& destination);

// Writes `text` as the file `path` as the copies are written, beside it and
// then renamed over it: a failure (a full disk, a file size limit) leaves
// the old file whole.
bool writeFileWhole(const std::filesystem::path& path, const std::string& text);

}  // namespace setup
