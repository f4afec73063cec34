// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Positions as the protocol counts them and as the compiler counts them.
// The protocol names a place by a line from 0 and a character offset in
// code units of the encoding agreed at initialization (UTF-16 unless the
// client offers another); the compiler by a line and a byte column from 1.
// Bytes that are no UTF-8 count as Latin-1 characters, as the window shows
// such files.

#include "compiler/diagnostics.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qel::lsp {

enum class PositionEncoding { Utf16, Utf8, Utf32 };

const char* encodingName(PositionEncoding encoding);
std::optional<PositionEncoding> encodingNamed(std::string_view name);

// A place in the protocol's terms.
struct Position {
    int line = 0;       // from 0
    int character = 0;  // code units from the line's start
    friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
    Position start;
    Position end;
};

// Code units of `line` (its bytes, without the line end) before byte offset `bytes`.
int unitsBefore(std::string_view line, std::size_t bytes, PositionEncoding encoding);

// The byte offset in `line` where code unit `units` falls: the start of the
// character that holds it; the line's length for an offset beyond its end.
std::size_t byteOffsetOf(std::string_view line, int units, PositionEncoding encoding);

// Byte offset in `text` of `position`; a position beyond a line's end is
// that line's end, one beyond the last line is the text's end.
std::size_t offsetOf(std::string_view text, Position position, PositionEncoding encoding);

// The protocol's position of byte column `pos` (compiler terms); a column
// beyond the line's end is the line's end.
Position positionOf(std::string_view text, vrk::SourcePos pos, PositionEncoding encoding);

// `length` bytes from `pos`, on its line.
Range rangeOf(std::string_view text, vrk::SourcePos pos, int length, PositionEncoding encoding);

// Text for the client, which takes UTF-8 only: valid UTF-8 as it is, other
// bytes as Latin-1 characters.
std::string asUtf8(std::string_view bytes);

}  // namespace qel::lsp
