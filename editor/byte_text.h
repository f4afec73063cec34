// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Source files are plain bytes.  The editor shows them as text and writes them
// back byte for byte: valid UTF-8 is shown as UTF-8, every other byte is shown
// as a substitute character that encodes back to the same byte.  An unchanged
// text therefore encodes to exactly the bytes it was decoded from.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qel {

enum class LineEnding { LF, CRLF };

// How a text was decoded; the same settings encode it back.
struct ByteTextFormat {
    // CRLF when every line feed of the file follows a carriage return.  Any
    // other carriage return stays a substitute character of its own.
    LineEnding lineEnding = LineEnding::LF;
    // True for a file in an 8-bit code page: it has bytes that are not UTF-8
    // and no UTF-8 character between U+0080 and U+00FF.  Its bytes from 0x80
    // up are then shown as the Latin-1 characters of the same number, and
    // those characters are written back as single bytes.
    bool highBytesAsLatin1 = false;
};

struct DecodedText {
    QString text;  // lines separated by '\n'
    ByteTextFormat format;
};

DecodedText decodeBytes(QByteArrayView bytes);
QByteArray encodeText(const QString& text, const ByteTextFormat& format);

// Stand-ins: byte b is shown as U+F700 + b (a private-use character) unless
// it is a high byte of a Latin-1 file.
inline constexpr char16_t kRawByteBase = 0xF700;
inline bool isRawByteStandIn(QChar c) { return c.unicode() >= kRawByteBase && c.unicode() <= kRawByteBase + 0xFF; }
// The byte a character stands for, or the character's own code when it is no
// substitute.
inline unsigned byteValueOf(QChar c) { return isRawByteStandIn(c) ? c.unicode() - kRawByteBase : c.unicode(); }

}  // namespace qel
