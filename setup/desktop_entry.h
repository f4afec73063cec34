// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop entry of an installation made by setup: the distributable
// folder's own entry, made to start the installed program with its icon.

#include <filesystem>
#include <optional>
#include <string>

namespace setup {

// The entry's file name; the distributable folder holds the entry under it.
inline constexpr const char* kDesktopEntryName = "io.github.qelwright.Qelwright.desktop";
// The icon's file name in the distributable folder.
inline constexpr const char* kIconName = "io.github.qelwright.Qelwright.svg";

// `entry` (a desktop entry's text) with its Exec, TryExec and Icon keys naming
// the program and the icon in `installation`, quoted and escaped as desktop
// entries want them.
std::string desktopEntryFor(const std::string& entry, const std::filesystem::path& installation);

// An argument of an Exec key: quoted, with the characters the quoting and
// the file format reserve escaped.
std::string execArgument(const std::string& path);

}  // namespace setup
