// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a source text as the compiler counts them: from 1, ending in
// LF, CR LF or CR.  A text has one line more than it has line ends.

#include <cstddef>
#include <optional>
#include <string_view>

namespace vrk {

// Byte offset at which `line` starts; the text's size when it has fewer lines.
std::size_t lineStart(std::string_view text, int line);

// Byte offset of the line end at or after `from` (the text's size for the last line).
std::size_t lineEnd(std::string_view text, std::size_t from);

// The bytes of `line` without its line end; nullopt when the text has fewer lines.
std::optional<std::string_view> lineOf(std::string_view text, int line);

}  // namespace vrk
