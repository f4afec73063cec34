// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/text_positions.h"

#include "compiler/source_lines.h"
#include "core/utf8.h"

#include <algorithm>

namespace qel::lsp {
namespace {

// One character of `line` at byte `at`: its length in bytes and in units.
struct Character {
    std::size_t bytes;
    int units;
};

// `at` must lie within the line. Both counts are at least 1, so loops that step by them come to an
// end.
Character characterAt(std::string_view line, std::size_t at, PositionEncoding encoding) {
    char32_t code = 0;
    int length = utf8::sequenceAt(line, at, code);
    if (length == 0) {  // a Latin-1 byte
        length = 1;
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. Such a
        // byte, say 0xE9, is 1 byte long here but counts 2 units in UTF-8, the form in which
        // asUtf8 sends it.
        code = static_cast<unsigned char>(line[at]);
    }
    int units = 1;
    switch (encoding) {
    // Characters from U+10000 on take a surrogate pair. U+1F600, 4 bytes long, counts 2 units
    // here, 4 in UTF-8 and 1 in UTF-32.
    case PositionEncoding::Utf16: units = code >= 0x10000 ? 2 : 1; break;
    case PositionEncoding::Utf8: units = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4; break;
    case PositionEncoding::Utf32: units = 1; break;
    }
    return {static_cast<std::size_t>(length), units};
}

// A line that does not exist reads as empty, so a column on it becomes character 0.
std::string_view lineAt(std::string_view text, int line) { return vrk::lineOf(text, line).value_or(""); }

}  // namespace

const char* encodingName(PositionEncoding encoding) {
    switch (encoding) {
    case PositionEncoding::Utf16: return "utf-16";
    case PositionEncoding::Utf8: return "utf-8";
    case PositionEncoding::Utf32: return "utf-32";
    }
    return "utf-16";
}

std::optional<PositionEncoding> encodingNamed(std::string_view name) {
    for (PositionEncoding encoding : {PositionEncoding::Utf16, PositionEncoding::Utf8, PositionEncoding::Utf32})
        if (name == encodingName(encoding))
            return encoding;
    return std::nullopt;
}

int unitsBefore(std::string_view line, std::size_t bytes, PositionEncoding encoding) {
    int units = 0;
    // A byte offset inside a character counts that character whole.
    for (std::size_t at = 0; at < std::min(bytes, line.size());) {
        const Character c = characterAt(line, at, encoding);
        at += c.bytes;
        units += c.units;
    }
    return units;
}

std::size_t byteOffsetOf(std::string_view line, int units, PositionEncoding encoding) {
    std::size_t at = 0;
    while (at < line.size()) {
        const Character c = characterAt(line, at, encoding);
        // The wanted unit lies inside this character, so its start is the answer. For "a",
        // U+1F600, "b" in UTF-16, unit 2 gives byte 1 and unit 3 gives byte 5. A negative count
        // stops at 0.
        if (units < c.units)
            break;
        units -= c.units;
        at += c.bytes;
    }
    return at;
}

std::size_t offsetOf(std::string_view text, Position position, PositionEncoding encoding) {
    const std::optional<std::string_view> line = vrk::lineOf(text, position.line + 1);
    // A line before the text gives its start, one after it the end.
    if (!line || position.line < 0)
        return position.line < 0 ? 0 : text.size();
    const auto start = static_cast<std::size_t>(line->data() - text.data());
    return start + byteOffsetOf(*line, std::max(position.character, 0), encoding);
}

Position positionOf(std::string_view text, vrk::SourcePos pos, PositionEncoding encoding) {
    const std::string_view line = lineAt(text, pos.line);
    const auto bytes = static_cast<std::size_t>(std::max(pos.column, 1) - 1);
    return {std::max(pos.line, 1) - 1, unitsBefore(line, bytes, encoding)};
}

Range rangeOf(std::string_view text, vrk::SourcePos pos, int length, PositionEncoding encoding) {
    const Position start = positionOf(text, pos, encoding);
    // `length` is in bytes, so the end is converted from its own byte column; adding it to the
    // start would be wrong after any longer character.
    const Position end = positionOf(text, {pos.line, pos.column + std::max(length, 0)}, encoding);
    return {start, end};
}

std::string asUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const int length = utf8::sequenceAt(bytes, at, code);
        if (length == 0) {
            // The byte 0xE9 becomes the two bytes C3 A9, so the result can outgrow the reserved
            // size.
            utf8::append(out, static_cast<unsigned char>(bytes[at]));
            ++at;
        } else {
            out.append(bytes.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        }
    }
    return out;
}

}  // namespace qel::lsp
