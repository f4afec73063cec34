// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/desktop_entry.h"

#include <sstream>

namespace setup {
namespace {

// A string value of the file format: backslashes and line breaks escaped.
std::string stringValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

}  // namespace

// Escapes in two layers, the quoting first and the file format's second, since a reader undoes
// them the other way round. A $ becomes \$ and then \\$ in the file; one backslash ends up as
// four.
std::string execArgument(const std::string& path) {
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        // A single percent sign would begin a field code, like the %f that desktopEntryFor
        // appends.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return stringValue(quoted);
}

std::string desktopEntryFor(const std::string& entry, const std::filesystem::path& installation) {
    const std::string program = (installation / "qel").string();
    std::istringstream lines(entry);
    std::string text;
    for (std::string line; std::getline(lines, line);) {
        // Matching at position 0 only keeps "TryExec=" out of this branch; lines with other keys
        // pass through unchanged.
        if (line.rfind("Exec=", 0) == 0)
            line = "Exec=" + execArgument(program) + " %f";
        else if (line.rfind("TryExec=", 0) == 0)
            line = "TryExec=" + stringValue(program);
        else if (line.rfind("Icon=", 0) == 0)
            line = "Icon=" + stringValue((installation / kIconName).string());
        text += line + "\n";
    }
    return text;
}

}  // namespace setup
