// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installation that the dialog's install button starts: the path check,
// the two copy steps and the closing message.  Free of widgets, so the whole
// sequence of messages can be driven and checked without a window.

#include "setup/path_check.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace setup {

enum class MessageIcon { None, Exclamation, Stop };

struct SetupMessage {
    std::string text;
    MessageIcon icon = MessageIcon::None;
};

// Shows one message and returns when the user has closed it.
using MessageSink = std::function<void(const SetupMessage&)>;

struct InstallRequest {
    std::string path;  // as typed by the user
    bool programFiles = true;
    bool exampleFiles = true;
    std::filesystem::path sourceFolder;  // the folder the environment is installed from
    PathStyle style = nativePathStyle();
    // Where the desktop entry of the installed program goes; none when empty.
    std::filesystem::path desktopFolder;
    // The installed package that holds a file, if any; no package is asked
    // about when it is empty.
    std::function<std::optional<std::string>(const std::filesystem::path&)> packageOf;
};

struct InstallOutcome {
    // False when the path was rejected: the dialog stays open for a correction.
    bool finished = false;
    std::string path;  // the checked path, with its closing separator
    bool succeeded = false;
    // The closing message of a finished installation, left to the caller so
    // that it can update its fields first.
    SetupMessage closing;
};

// The file that marks a distributable folder; the target "dist" writes it.
inline constexpr const char* kDistMarker = "qelwright-dist.txt";

// The name of the environment's program file in the given style.
std::string programFileName(PathStyle style);

// Checks the path and copies what the flags ask for; a rejected path and each
// failed copy step are reported through show as they happen.  With the
// program files go a desktop entry and, beside them, the list of everything
// the installation wrote (uninstall_list.h).  A setup that the package
// installed only says so.
InstallOutcome runInstallation(const InstallRequest& request, const MessageSink& show);

}  // namespace setup
