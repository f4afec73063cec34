// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/path_check.h"

#include <string_view>

namespace setup {
namespace {

// Checks an installation path as text and, when it is good, returns it with its closing separator.
// checkInstallPath turns away very short input and hands the rest to the rules of one style. These
// add the separator first and then test a working copy, stopping at the first rule broken. A
// rejection carries the general sentence, in some cases with one of these details appended.
constexpr std::string_view kInvalid = "Invalid installation path.";
constexpr std::string_view kNetworkInvalid = " (network path invalid)";
constexpr std::string_view kTooManyColons = " (contains more than one colons)";
constexpr std::string_view kInvalidCharacters = " (invalid characters: /,*,?,\",<,>,|,.)";
// Where "/" separates folders and "." is an ordinary character.
constexpr std::string_view kPosixInvalidCharacters = " (invalid characters: *,?,\",<,>,|)";
constexpr std::string_view kPosixDotFolder = " (no folder may be named . or ..)";

PathCheck rejected(std::string_view detail = {}) {
    PathCheck check;
    check.message = std::string(kInvalid) + std::string(detail);
    return check;
}

PathCheck accepted(std::string path) {
    PathCheck check;
    check.accepted = true;
    check.path = std::move(path);
    return check;
}

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// A drive letter and colon, or two backslashes and "server\share" after them.
// Returns an empty detail and true when the head and rest fit together.
bool checkWindowsHead(std::string_view head, std::string_view rest, std::string_view& detail) {
    // "C:\QEL\" arrives as "C:" and "\QEL\". "C:QEL\" is refused because its rest does not begin
    // with a backslash.
    if (head[1] == ':')
        return isAsciiLetter(head[0]) && rest.starts_with('\\');
    if (head != "\\\\")
        return false;
    const auto first = rest.find('\\');
    // Two different backslashes must follow the server name. "server\share\" has them at 6 and 12;
    // "server\" has only one, so the share is missing.
    if (rest.starts_with('\\') || first == std::string_view::npos || first == rest.rfind('\\')) {
        detail = kNetworkInvalid;
        return false;
    }
    return true;
}

PathCheck checkWindowsPath(std::string path) {
    // Added before the checks, so "C:" is accepted as "C:\" and "\\server\share" needs no closing
    // backslash.
    if (!path.ends_with('\\'))
        path += '\\';
    // Both views point into `path`, which must not change until the last check is done.
    const std::string_view head = std::string_view(path).substr(0, 2);
    const std::string_view rest = std::string_view(path).substr(2);
    std::string_view detail;
    if (!checkWindowsHead(head, rest, detail))
        return rejected(detail);
    if (contains(rest, ":"))
        return rejected(kTooManyColons);
    if (rest.find_first_of("|*\"<>?./") != std::string_view::npos)
        return rejected(kInvalidCharacters);
    // Looks at the rest only, as the head of a network path is itself a double backslash.
    if (contains(rest, "\\\\"))
        return rejected();
    return accepted(std::move(path));
}

// "." and ".." would let the folder named differ from the folder written to,
// so every component must be a plain name.
bool hasDotComponent(std::string_view path) { return contains(path, "/./") || contains(path, "/../"); }

PathCheck checkPosixPath(std::string path) {
    if (!path.ends_with('/'))
        path += '/';
    if (!path.starts_with('/'))
        return rejected();
    if (contains(path, "//"))
        return rejected();
    if (path.find_first_of("|*\"<>?") != std::string::npos)
        return rejected(kPosixInvalidCharacters);
    // The closing slash added above lets this find a last component too: "/home/.." is tested as
    // "/home/../". A name like ".config" passes.
    if (hasDotComponent(path))
        return rejected(kPosixDotFolder);
    return accepted(std::move(path));
}

}  // namespace

PathStyle nativePathStyle() {
#ifdef _WIN32
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

PathCheck checkInstallPath(const std::string& path, PathStyle style) {
    // The Windows check reads the first two characters, so they must exist. This also refuses "/"
    // alone as a Posix path.
    if (path.size() < 2)
        return rejected();
    return style == PathStyle::Windows ? checkWindowsPath(path) : checkPosixPath(path);
}

std::string defaultInstallPath(PathStyle style, const std::string& home) {
    if (style == PathStyle::Windows)
        return "C:\\QEL\\";
    // Without a home folder the proposal is "/QEL/".
    std::string path = home.empty() ? std::string("/") : home;
    if (!path.ends_with('/'))
        path += '/';
    return path + "QEL/";
}

}  // namespace setup
