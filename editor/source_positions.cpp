// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/source_positions.h"

namespace qel {
namespace {

// Characters of `line` from `index` that form one code point.
int codePointLength(const QString& line, int index) {
    // A surrogate pair must be encoded as a whole; a lone surrogate counts as one character.
    return line.at(index).isHighSurrogate() && index + 1 < line.size() && line.at(index + 1).isLowSurrogate() ? 2 : 1;
}

int encodedLength(const QString& line, int index, int length, const ByteTextFormat& format) {
    return int(encodeText(line.mid(index, length), format).size());
}

}  // namespace

int characterIndexOfByteColumn(const QString& line, int byteColumn, const ByteTextFormat& format) {
    int bytes = 1;
    int index = 0;
    // `bytes` is the column where the character at `index` begins. A column inside a character
    // gives the next one: if the first character takes two bytes, columns 2 and 3 both give index
    // 1.
    while (index < line.size() && bytes < byteColumn) {
        const int length = codePointLength(line, index);
        bytes += encodedLength(line, index, length, format);
        index += length;
    }
    return index;
}

int byteColumnOfCharacterIndex(const QString& line, int index, const ByteTextFormat& format) {
    return int(encodeText(line.left(index), format).size()) + 1;
}

}  // namespace qel
