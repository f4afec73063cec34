// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file's kind is told by case-sensitive substrings (".lcp", ".vrk", ".lco")
// in its name.  Only the file name counts, never its folders: a program in
// "a.lcp.d/" must not be taken for "a.lcp", nor its compiled program written
// to "a.vrk" beside that folder.  Where no folder holds a marker this is the
// same as searching the whole path.  Plain C++, for the engine and the
// compiler as well as the commands.

#include <string>
#include <string_view>

namespace qel::file_kinds {

inline constexpr std::string_view kLambdaProgram = ".lcp";
inline constexpr std::string_view kCompiledProgram = ".vrk";
inline constexpr std::string_view kRunOutput = ".lco";

// Where the file name begins: after the last "/".
inline std::size_t nameStart(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the first `marker` in the file name, npos when there is none.
inline std::size_t markerInName(std::string_view path, std::string_view marker) {
    return path.find(marker, nameStart(path));
}

// The file name's last extension, from its last "." on; empty when it has none.
inline std::string_view lastExtension(std::string_view path) {
    const std::string_view name = path.substr(nameStart(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

inline bool nameContains(std::string_view path, std::string_view marker) {
    return markerInName(path, marker) != std::string_view::npos;
}

// The path up to the first `marker` in its file name, then `replacement`;
// the whole path, then `replacement`, when the name holds no marker.
inline std::string swapInName(std::string_view path, std::string_view marker, std::string_view replacement) {
    std::string result(path.substr(0, markerInName(path, marker)));
    result += replacement;
    return result;
}

}  // namespace qel::file_kinds
