// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/byte_text.h"

#include "core/utf8.h"

namespace qel {
namespace {

// Turns the bytes of a file into editor text and back. decodeBytes first looks over the whole
// input to settle the line ending and the treatment of high bytes, then converts it in one pass;
// encodeText needs that same format to undo each choice. Bytes that cannot be shown as they are
// become one substitute each, which encodeText recognises by its range.
int utf8SequenceAt(QByteArrayView bytes, qsizetype i, char32_t& code) {
    return utf8::sequenceAt(std::string_view(bytes.data(), std::size_t(bytes.size())), std::size_t(i), code);
}

// Characters that the text widget would not keep as they are (block and frame
// separators, the object mark, noncharacters) or that would be mistaken for a
// substitute.  Their bytes are shown as substitutes instead.
bool needsStandIns(char32_t code) {
    return (code >= kRawByteBase && code <= kRawByteBase + 0xFF) || code == 0x2028 || code == 0x2029 ||
           (code >= 0xFDD0 && code <= 0xFDEF) || code == 0xFFFC || code == 0xFFFE || code == 0xFFFF;
}

// A single bare line feed makes the whole file LF: in "a\r\nb\n" the carriage return then stays
// visible as U+F70D, so the mixture survives. Text without line feeds counts as LF too.
LineEnding detectLineEnding(QByteArrayView bytes) {
    qsizetype afterCarriageReturn = 0;
    qsizetype bare = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\n')
            continue;
        if (i > 0 && bytes[i - 1] == '\r')
            ++afterCarriageReturn;
        else
            ++bare;
    }
    return afterCarriageReturn > 0 && bare == 0 ? LineEnding::CRLF : LineEnding::LF;
}

// One valid character up to U+00FF settles the answer as false. In Latin-1 mode é read from C3 A9
// would look the same as é read from a lone E9, and encoding could not tell which bytes to write.
// Plain ASCII also gives false.
bool looksLikeCodePage(QByteArrayView bytes) {
    bool invalidSeen = false;
    for (qsizetype i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const int length = utf8SequenceAt(bytes, i, code);
        if (length == 0) {
            invalidSeen = true;
            ++i;
        } else if (code <= 0xFF) {
            return false;
        } else {
            i += length;
        }
    }
    return invalidSeen;
}

}  // namespace

DecodedText decodeBytes(QByteArrayView bytes) {
    DecodedText result;
    result.format.lineEnding = detectLineEnding(bytes);
    result.format.highBytesAsLatin1 = looksLikeCodePage(bytes);
    const bool crlf = result.format.lineEnding == LineEnding::CRLF;
    const bool latin1 = result.format.highBytesAsLatin1;

    QString& text = result.text;
    // Enough for any input, since no byte yields more than one UTF-16 unit; a 4-byte sequence
    // yields two.
    text.reserve(bytes.size());
    const auto appendStandIn = [&](unsigned char byte) {
        // Even in a Latin-1 file, control bytes below 0x80 take the U+F700 form.
        text.append(latin1 && byte >= 0x80 ? QChar(byte) : QChar(char16_t(kRawByteBase + byte)));
    };
    for (qsizetype i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        // Only a CRLF file merges the pair. In "\r\r\n" the first carriage return fails this test
        // and gets a substitute of its own.
        if (byte == '\r' && crlf && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text.append(QChar('\n'));
            i += 2;
        } else if (byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
            text.append(QChar(byte));
            ++i;
        } else if (byte < 0x80) {
            appendStandIn(byte);  // control characters and carriage returns of their own
            ++i;
        } else {
            char32_t code = 0;
            const int length = utf8SequenceAt(bytes, i, code);
            if (length == 0 || needsStandIns(code)) {
                // Advances by one byte even when the sequence was valid; its continuation bytes
                // start no sequence and follow as substitutes. EF 9C 80, which is U+F700, becomes
                // U+F7EF U+F79C U+F780. Kept as one character, it would be written back as the
                // single byte 00.
                appendStandIn(byte);
                ++i;
                continue;
            }
            // By hand: the library's UCS-4 conversion would drop a byte order mark.
            if (QChar::requiresSurrogates(code)) {
                text.append(QChar(QChar::highSurrogate(code)));
                text.append(QChar(QChar::lowSurrogate(code)));
            } else {
                text.append(QChar(char16_t(code)));
            }
            i += length;
        }
    }
    return result;
}

namespace {

// Expects a code point that is not a surrogate; encodeText sorts those out first. U+20AC gives E2
// 82 AC.
void appendUtf8(QByteArray& out, char32_t code) {
    const auto put = [&](unsigned value) { out.append(static_cast<char>(value)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

}  // namespace

// The order of the tests matters: substitutes and Latin-1 characters must be caught before the
// general UTF-8 case, which would write them as several bytes. A character in the substitute range
// is written as one byte even if it was typed or pasted.
QByteArray encodeText(const QString& text, const ByteTextFormat& format) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t unit = c.unicode();
        // decodeBytes never produces a paragraph separator, so one found here came in later and
        // counts as a line break.
        if (unit == '\n' || c == QChar::ParagraphSeparator) {
            out.append(format.lineEnding == LineEnding::CRLF ? "\r\n" : "\n");
        } else if (isRawByteStandIn(c)) {
            out.append(static_cast<char>(unit - kRawByteBase));
        } else if (format.highBytesAsLatin1 && unit >= 0x80 && unit <= 0xFF) {
            // In a Latin-1 file é is written as E9; otherwise it falls through to UTF-8 and
            // becomes C3 A9.
            out.append(static_cast<char>(unit));
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            appendUtf8(out, QChar::surrogateToUcs4(c, text[i + 1]));
            // The low half was written with the high one; without this step it would be met again
            // as an unpaired surrogate.
            ++i;
        } else if (c.isSurrogate()) {
            appendUtf8(out, 0xFFFD);  // half a pair cannot be written as UTF-8
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace qel
