// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/source_lines.h"

namespace vrk {
namespace {

// The offset where the line after the one ending at `at` starts.
std::size_t afterLineEnd(std::string_view text, std::size_t at) {
    // CR LF is a single line end, so both bytes are skipped; a CR that is the text's last byte
    // counts alone.
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? at + 2 : at + 1;
}

}  // namespace

std::size_t lineEnd(std::string_view text, std::size_t from) {
    const std::size_t end = text.find_first_of("\r\n", from);
    return end == std::string_view::npos ? text.size() : end;
}

std::optional<std::string_view> lineOf(std::string_view text, int line) {
    if (line < 1)
        return std::nullopt;
    std::size_t at = 0;
    for (int current = 1; current < line; ++current) {
        const std::size_t end = lineEnd(text, at);
        if (end == text.size())
            return std::nullopt;
        at = afterLineEnd(text, end);
    }
    return text.substr(at, lineEnd(text, at) - at);
}

std::size_t lineStart(std::string_view text, int line) {
    const std::optional<std::string_view> bytes = lineOf(text, line);
    // lineOf returns a view into `text`, even for an empty line, so the distance between the
    // pointers is the line's offset.
    return bytes ? static_cast<std::size_t>(bytes->data() - text.data()) : text.size();
}

}  // namespace vrk
