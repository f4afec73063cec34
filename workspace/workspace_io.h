// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a workspace file whole and replacing it safely.  Failures come back
// as the message the user sees, with the file's full path in it.

#include <QString>
#include <optional>
#include <string>

namespace qel::workspace {

// The file's bytes, or nullopt with `error` set to "%1 was not found.",
// "Access to %1 was denied." or "Failed to open document.".
std::optional<std::string> readFileBytes(const QString& path, QString& error);

// Writes `bytes` to a new temporary file in the folder of `path` and renames
// it over `path`, so that a full disk or a crash part-way leaves the old file
// as it was.  A file that exists but may not be written is refused.  On
// failure returns false with `error` set to "Access to %1 was denied." or
// "Failed to save document.".
bool replaceFile(const QString& path, const std::string& bytes, QString& error);

}  // namespace qel::workspace
