// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The temporary files and folders this process has made and still holds
// (neither put in place nor removed), so that a process ended by a signal
// leaves none behind.
//
// Making, renaming into place and removing each happen under one lock
// together with their record: whoever calls removeTemporaries() sees every
// temporary path the moment it exists, and a rename into place either
// happened before (the finished file is in place) or never happens (the old
// file stays).

#include <functional>
#include <string>

namespace qel::files {

enum class TemporaryKind { File, Folder };

// Runs `make` (which creates the file or folder named by `pattern`, filling
// in its unique part, and answers whether it did) and records the path.
// False without calling `make` once removeTemporaries has run; errno is then
// ECANCELED.
bool makeTemporary(std::string& pattern, TemporaryKind kind, const std::function<bool(std::string&)>& make);

// Renames the recorded file over `target` and forgets it; false with errno
// set when the rename failed or the process is ending.
bool renameTemporary(const std::string& temporary, const std::string& target);

// Removes the recorded path (a folder with all it holds) and forgets it.
void removeTemporary(const std::string& path);

// Removes every recorded path and refuses all later makes and renames: for a
// process about to end.
void removeTemporaries();

}  // namespace qel::files
