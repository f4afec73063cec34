// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of what an installation wrote, kept in the installation folder so
// that the installation can be removed again: after comment lines that say
// how, one path a line, each folder after everything below it.

#include <filesystem>
#include <string>
#include <vector>

namespace setup {

inline constexpr const char* kUninstallListName = "qelwright-uninstall.txt";

// The list's text for the paths in `written` (full paths), the list itself
// at `list` among them.
std::string uninstallListText(const std::filesystem::path& list, std::vector<std::filesystem::path> written);

}  // namespace setup
