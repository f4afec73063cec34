// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Syntax check of the installation folder typed into the setup dialog.  Pure:
// it looks at the text only and never at the file system.

#include <string>

namespace setup {

// Windows: a drive path ("C:\QEL\") or a network path ("\\server\share\").
// Posix: an absolute path ("/home/user/QEL/").
enum class PathStyle { Windows, Posix };

// The style of the system the program runs on.
PathStyle nativePathStyle();

struct PathCheck {
    bool accepted = false;
    std::string path;     // accepted: the path with its closing separator
    std::string message;  // rejected: the text shown to the user
};

PathCheck checkInstallPath(const std::string& path, PathStyle style);

// The folder proposed when the dialog opens; home is the user's home folder
// and only matters for the Posix style.
std::string defaultInstallPath(PathStyle style, const std::string& home);

}  // namespace setup
