// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces under the server: the framing of messages, URIs, positions in
// code units, and the server's command line.

#include "lsp/command_line.h"
#include "lsp/message_stream.h"
#include "lsp/text_positions.h"
#include "lsp/uri.h"

#include <gtest/gtest.h>

namespace qel::lsp {
namespace {

using Kind = MessageReader::Next::Kind;

// Checks the parts under the server without starting one: message framing, URI conversion,
// position arithmetic and option parsing. The framing tests feed bytes to a MessageReader and then
// drain it through kindsOf, which calls next until it yields nothing and records the kind of each
// item, collecting the parsed messages on request. An empty list therefore means that the reader
// is still waiting for bytes. The other tests call free functions with tables of input and
// expected output.
std::vector<Kind> kindsOf(MessageReader& reader, std::vector<json>* messages = nullptr) {
    std::vector<Kind> kinds;
    while (std::optional<MessageReader::Next> next = reader.next()) {
        kinds.push_back(next->kind);
        if (messages && next->kind == Kind::Message)
            messages->push_back(next->message);
    }
    return kinds;
}

// The first message arrives in three pieces: 5 bytes, then everything but the last byte, then that
// byte. The third feed also carries a whole second message, so a single drain must return both.
TEST(Framing, MessagesInPiecesAndTogetherWithOtherHeaderFields) {
    MessageReader reader;
    const std::string one = frame({{"id", 1}});
    reader.feed(one.substr(0, 5));
    EXPECT_TRUE(kindsOf(reader).empty());
    reader.feed(one.substr(5, one.size() - 6));
    EXPECT_TRUE(kindsOf(reader).empty());
    // The second header has a lower-case name, two spaces before the number and a further field
    // after it. Its length of 9 is the exact byte count of {"id": 2}.
    reader.feed(one.substr(one.size() - 1) +
                "content-length:  9\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{\"id\": 2}");
    std::vector<json> messages;
    EXPECT_EQ(kindsOf(reader, &messages), (std::vector<Kind>{Kind::Message, Kind::Message}));
    EXPECT_EQ(messages, (std::vector<json>{{{"id", 1}}, {{"id", 2}}}));
}

TEST(Framing, BadHeadersAndBodiesAreSkipped) {
    MessageReader reader;
    // In turn: a header block without a length, a length with trailing garbage, and a body of the
    // announced 3 bytes that is not JSON. That body must be consumed whole, or the valid frame
    // after it would not be found.
    reader.feed(
        "Content-Type: x\r\n\r\n"
        "Content-Length: 12x\r\n\r\n"
        "Content-Length: 3\r\n\r\n{]}" +
        frame({{"id", 3}}));
    std::vector<json> messages;
    EXPECT_EQ(kindsOf(reader, &messages),
              (std::vector<Kind>{Kind::BadHeader, Kind::BadHeader, Kind::BadJson, Kind::Message}));
    EXPECT_EQ(messages.at(0)["id"], 3);
    EXPECT_FALSE(reader.broken());
    // Unlike the bad headers above, which left the reader usable, a length this large makes it
    // report itself as broken.
    reader.feed("Content-Length: 999999999999\r\n\r\n{}");
    EXPECT_EQ(kindsOf(reader), (std::vector<Kind>{Kind::BadHeader}));
    EXPECT_TRUE(reader.broken());
}

TEST(Framing, RepliesAreValidUtf8WhateverTheText) {
    // A lone E9 byte is not valid UTF-8. It must come out as U+FFFD, which takes three bytes, and
    // Content-Length must count the body after that replacement.
    const std::string bytes = frame({{"message", std::string("caf\xE9")}});
    const std::size_t body = bytes.find("\r\n\r\n") + 4;
    EXPECT_EQ(bytes.substr(0, body), "Content-Length: " + std::to_string(bytes.size() - body) + "\r\n\r\n");
    EXPECT_EQ(json::parse(bytes.substr(body))["message"], "caf\xEF\xBF\xBD");
}

TEST(Uris, PathsAndBack) {
    // The scheme is matched without regard to case, localhost counts as this machine and a
    // fragment is dropped. No path results from another host, another scheme, a cut-off escape or
    // an encoded NUL.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"file:///home/a%20b/x.lcp", "/home/a b/x.lcp"},
        {"file://localhost/tmp/x.lcl", "/tmp/x.lcl"},
        {"FILE:///tmp/%C3%A9.lcp", "/tmp/\xC3\xA9.lcp"},
        {"file:///tmp/x.lcp#frag", "/tmp/x.lcp"},
        {"file://server/share/x.lcp", std::nullopt},
        {"untitled:Untitled-1", std::nullopt},
        {"file:///tmp/%2", std::nullopt},
        {"file:///tmp/%00x", std::nullopt},
    };
    for (const auto& [uri, path] : cases)
        EXPECT_EQ(pathOfUri(uri), path) << uri;
    // Unescaped, the # would start a fragment and the % an escape, so the round trip would lose
    // part of the path. The slashes stay as they are.
    const std::string odd = "/tmp/a b#c%d/\xC3\xA9.lcp";
    EXPECT_EQ(uriOfPath(odd), "file:///tmp/a%20b%23c%25d/%C3%A9.lcp");
    EXPECT_EQ(pathOfUri(uriOfPath(odd)), odd);
}

// The literal is split before b because a hex escape would otherwise take that letter as one more
// digit.
TEST(TextPositions, CodeUnitsOfEachEncoding) {
    // "a", "é" (2 bytes), a character beyond the BMP (4 bytes), a Latin-1 byte, "b".
    const std::string line =
        "a\xC3\xA9\xF0\x9D\x9C\x86\xE9"
        "b";
    const struct {
        PositionEncoding encoding;
        // The lone Latin-1 byte counts as the character it stands for, which is two units in
        // UTF-8: 7 units before it become 9 after it. In UTF-16 the four-byte character is a
        // surrogate pair, hence the step from 2 to 4.
        std::vector<int> unitsAtEachByte;  // after 0..9 bytes
    } cases[] = {
        {PositionEncoding::Utf16, {0, 1, 2, 2, 4, 4, 4, 4, 5, 6}},
        {PositionEncoding::Utf8, {0, 1, 3, 3, 7, 7, 7, 7, 9, 10}},
        {PositionEncoding::Utf32, {0, 1, 2, 2, 3, 3, 3, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        for (std::size_t bytes = 0; bytes <= line.size(); ++bytes) {
            const bool starts = bytes != 2 && (bytes < 4 || bytes > 7);
            if (starts) {
                EXPECT_EQ(unitsBefore(line, bytes, c.encoding), c.unitsAtEachByte[bytes]) << bytes;
            }
        }
        EXPECT_EQ(byteOffsetOf(line, c.unitsAtEachByte[3], c.encoding), 3u);
        // One unit further lies inside the four-byte character and must fall back to its start at
        // byte 3. UTF-32 is left out because there one unit is the whole character.
        if (c.encoding != PositionEncoding::Utf32) {
            EXPECT_EQ(byteOffsetOf(line, c.unitsAtEachByte[3] + 1, c.encoding), 3u) << "inside a character";
        }
        EXPECT_EQ(byteOffsetOf(line, 999, c.encoding), line.size());
    }
    // Here the stray byte is read as Latin-1 and kept as a letter, where frame puts a replacement
    // character; the valid sequence passes unchanged.
    EXPECT_EQ(asUtf8("caf\xE9 \xC3\xA9"), "caf\xC3\xA9 \xC3\xA9");
}

// The lines start at offsets 0, 4, 7 and 10. A column past the end stops before the line break, so
// {2, 9} gives 9, and a line past the end gives the text's size. positionOf takes a line and
// column counted from one, so {3, 2} becomes {2, 1}.
TEST(TextPositions, LinesEndInLfCrLfOrCr) {
    const std::string text = "ab\r\ncd\ref\n";
    EXPECT_EQ(offsetOf(text, {1, 1}, PositionEncoding::Utf16), 5u);
    EXPECT_EQ(offsetOf(text, {2, 9}, PositionEncoding::Utf16), 9u);
    EXPECT_EQ(offsetOf(text, {3, 0}, PositionEncoding::Utf16), 10u);
    EXPECT_EQ(offsetOf(text, {7, 0}, PositionEncoding::Utf16), text.size());
    EXPECT_EQ(positionOf(text, {3, 2}, PositionEncoding::Utf16), (Position{2, 1}));
    EXPECT_EQ(positionOf(text, {2, 40}, PositionEncoding::Utf16), (Position{1, 2}));
}

TEST(ServerCommandLine, OptionsAndMistakes) {
    // Both --libpath forms are used, and the directories of repeated options add up in order,
    // split at either a colon or a semicolon.
    const ServerCommandLine line =
        parseServerCommandLine({"--stdio", "--libpath", "a:b", "--libpath=c;d", "--debounce=0"});
    ASSERT_EQ(line.action, ServerCommandLine::Action::Serve);
    EXPECT_EQ(line.libraryDirs, (std::vector<std::filesystem::path>{"a", "b", "c", "d"}));
    EXPECT_EQ(line.delay, std::chrono::milliseconds(0));
    EXPECT_EQ(parseServerCommandLine({"--debounce", "250"}).delay, std::chrono::milliseconds(250));
    EXPECT_EQ(parseServerCommandLine({"--help"}).action, ServerCommandLine::Action::Help);
    EXPECT_EQ(parseServerCommandLine({"--version"}).action, ServerCommandLine::Action::Version);
    // These cover a missing value, a negative, non-numeric or too large delay, a stray argument
    // and a value given to a plain flag. Each must also leave a message.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{{"--libpath"},
                                                                                     {"--debounce=-1"},
                                                                                     {"--debounce", "soon"},
                                                                                     {"--debounce=70000"},
                                                                                     {"x.lcp"},
                                                                                     {"--stdio=1"}}) {
        const ServerCommandLine wrong = parseServerCommandLine(bad);
        EXPECT_EQ(wrong.action, ServerCommandLine::Action::Error) << bad[0];
        EXPECT_FALSE(wrong.error.empty());
    }
}

}  // namespace
}  // namespace qel::lsp
