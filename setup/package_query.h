// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the package manager knows about the files of the system.

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// The installed package that holds `file`, as dpkg-query --search tells;
// nothing when none does or the package manager cannot be asked.
std::optional<std::string> packageOwning(const std::filesystem::path& file);

}  // namespace setup
