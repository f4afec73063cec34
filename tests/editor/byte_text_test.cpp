// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/byte_text.h"

#include <gtest/gtest.h>
#include <QRandomGenerator>

namespace {

using qel::decodeBytes;
using qel::encodeText;
using qel::LineEnding;

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

QByteArray everyByte() {
    QByteArray out;
    // The counter is an int because an 8-bit one could not hold 256, and the loop would never end.
    for (int v = 0; v < 256; ++v)
        out.append(char(v));
    return out;
}

TEST(ByteText, UnchangedTextEncodesToTheSameBytes) {
    // A hex escape takes every hex digit that follows it, so the byte order mark and the d of
    // "define" sit in separate literals. Input with a zero byte is built by bytesOf, since a
    // QByteArray made from a plain literal ends at the first zero.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"lf", "define _a = ~x.x\nprogram _a\n"},
        {"crlf", "define _a = ~x.x\r\nprogram _a\r\n"},
        {"crlf without last line end", "a\r\nb"},
        {"mixed", "a\r\nb\nc\r\n"},
        {"lone carriage returns", "a\rb\r\r\n"},
        {"utf-8", "\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n"},
        {"latin-1", "caf\xe9 na\xefve\r\n"},
        {"invalid among utf-8", "\xc3\xa9\xff\xfe\xc3"},
        {"truncated sequence at end", "ok\xe2\x82"},
        {"overlong and surrogate forms", "\xc0\xaf \xe0\x80\xaf \xed\xa0\x80 \xf4\x90\x80\x80"},
        {"substitute range as utf-8", "\xef\x9c\x80\xef\x9f\xbf"},
        {"characters the widget would change", "\xe2\x80\xa8\xe2\x80\xa9\xef\xb7\x90\xef\xbf\xbc\xef\xbf\xbf\xc2\xa0"},
        {"byte order mark",
         "\xef\xbb\xbf"
         "define _a\n"},
        {"nul and controls", bytesOf({0, 1, 7, 8, 0x0b, 0x0c, 0x1b, 0x7f, '\n', 0})},
        {"every byte", everyByte()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qel::DecodedText decoded = decodeBytes(c.bytes);
        EXPECT_EQ(encodeText(decoded.text, decoded.format), c.bytes);
    }
}

TEST(ByteText, RandomBytesRoundTrip) {
    // The fixed seed makes each run draw the same bytes, so the round number in a failure message
    // is enough to meet the same input again.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 500; ++round) {
        // The length runs from 0 to 299, as the upper bound is excluded, and empty input can
        // occur. The loop below fills each byte before anything reads the array.
        QByteArray bytes(random.bounded(0, 300), Qt::Uninitialized);
        // Half of the rounds draw from few values, so that CR, LF and UTF-8
        // lead and continuation bytes meet often.
        static const char dense[] = {'\r', '\n', 'a', char(0xc3), char(0xa9), char(0xe2), char(0x80), char(0xff)};
        for (char& b : bytes)
            b = round % 2 ? char(random.bounded(256)) : dense[random.bounded(int(sizeof dense))];
        const qel::DecodedText decoded = decodeBytes(bytes);
        ASSERT_EQ(encodeText(decoded.text, decoded.format), bytes) << "round " << round;
    }
}

TEST(ByteText, ShowsTextAsTextAndOtherBytesAsStandIns) {
    // A byte that cannot be shown as text becomes the character 0xF700 plus its value: 0x0D gives
    // 0xF70D and 0xE9 gives 0xF7E9. The same 0xE9 is a plain e-acute when the bytes around it do
    // not make the file UTF-8.
    const struct {
        const char* name;
        QByteArray bytes;
        QString shown;
        LineEnding lineEnding;
    } cases[] = {
        {"crlf lines", "a\r\nb\r\n", QStringLiteral("a\nb\n"), LineEnding::CRLF},
        {"carriage returns of a mixed file", "a\r\nb\n", QString("a") + QChar(0xF70D) + "\nb\n", LineEnding::LF},
        {"utf-8", "\xc3\xa9\xe2\x82\xac", QStringLiteral("\u00e9\u20ac"), LineEnding::LF},
        {"latin-1 file", "\xe9t\xe9", QStringLiteral("\u00e9t\u00e9"), LineEnding::LF},
        {"invalid byte beside utf-8 e-acute", "\xc3\xa9\xe9", QString(QChar(0xE9)) + QChar(0xF7E9), LineEnding::LF},
        {"control character", bytesOf({'a', 0, 'b'}), QString("a") + QChar(0xF700) + "b", LineEnding::LF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qel::DecodedText decoded = decodeBytes(c.bytes);
        EXPECT_EQ(decoded.text, c.shown);
        EXPECT_EQ(decoded.format.lineEnding, c.lineEnding);
    }
}

TEST(ByteText, EditedTextKeepsTheFilesConventions) {
    // The format is settled by the original bytes, not by the added text. "x\n" is pure ASCII and
    // counts as UTF-8, so an added e-acute becomes C3 A9, while after "\xe9\n" it becomes the
    // single byte E9. The euro sign has no Latin-1 byte and is written as E2 82 AC even there.
    const struct {
        const char* name;
        QByteArray original;
        QString added;
        QByteArray expected;
    } cases[] = {
        {"new line in a crlf file", "a\r\n", QStringLiteral("b\n"), "a\r\nb\r\n"},
        {"new line in an lf file", "a\n", QStringLiteral("b\n"), "a\nb\n"},
        {"e-acute in a latin-1 file", "\xe9\n", QStringLiteral("\u00e9"), "\xe9\n\xe9"},
        {"e-acute in a utf-8 file", "x\n", QStringLiteral("\u00e9"), "x\n\xc3\xa9"},
        {"character beyond latin-1 in a latin-1 file", "\xe9\n", QStringLiteral("\u20ac"), "\xe9\n\xe2\x82\xac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qel::DecodedText decoded = decodeBytes(c.original);
        EXPECT_EQ(encodeText(decoded.text + c.added, decoded.format), c.expected);
    }
}

}  // namespace
