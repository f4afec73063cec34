// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A cursor over a compiled file's bytes with the reading rules of its format:
// integers, words, items (the rest of a line), record tags and white space.
// Like a stream, it fails for good at the first read that cannot be
// satisfied; later reads then give nothing, and the loader's checks that
// follow report the file.
//
// The bytes are a whole text, or a file read in pieces into a buffer of the
// reader's own: what has been read stays in the buffer only until the next
// piece, so a large file is never held whole.  A text that a read returns is
// valid until the next read.  Loading reads a few tokens for every node, so
// each read has a quick path for the common case of a token that lies
// wholly in the buffer.

#include "core/file_access.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace qel::engine {

// Thrown when the file cannot be read on.
struct FileReadError {
    files::ReadStatus status;
};

class FormatReader {
public:
    static constexpr std::size_t kMaxItem = 254;
    // The record tags, in the order a tag is compared with them.
    static constexpr const char* kTags[] = {"@COM", "@ABS", "@VAR", "@ANY", "@FRE", "@PTR"};
    static constexpr int kNoTag = -1;

    explicit FormatReader(std::string_view text) : m_pos(text.data()), m_end(text.data() + text.size()) {}
    FormatReader(files::RegularFileReader& file, std::size_t bufferBytes);

    bool failed() const { return m_failed; }

    // At most `max` characters up to, and not including, `stop`.
    std::string_view upTo(std::size_t max, char stop);
    // White space skipped, an optional sign, decimal digits.
    std::int32_t integer();
    // One character after white space.
    char marker();
    // White space skipped, then the characters up to the next white space.
    std::string_view word();
    // White space skipped, then the rest of the line, at most kMaxItem
    // characters (a carriage return before the line feed is not part of it);
    // the line end is consumed.
    std::string_view item();
    // A record's tag, the next characters up to four (stopping at a line
    // feed): its index in kTags, or kNoTag.
    int tag();
    // A record's start: its number, its marker and its tag, as integer(),
    // marker() and tag() read them one after the other.
    int recordStart(std::int32_t& number);
    // The rest of a header line: at most 49 characters and the line feed.
    void skipRestOfLine();
    void skipSpace();

private:
    // Marks where a token begins, so that a refill keeps it in the buffer.
    class Token {
    public:
        explicit Token(FormatReader& reader) : m_reader(reader) { reader.m_keep = reader.m_pos; }
        ~Token() { m_reader.m_keep = nullptr; }
        std::size_t length() const { return static_cast<std::size_t>(m_reader.m_pos - m_reader.m_keep); }
        std::string_view text() const { return {m_reader.m_keep, length()}; }

    private:
        FormatReader& m_reader;
    };

    // The next byte, or -1 at the end of the input.
    int peek() { return m_pos < m_end ? static_cast<unsigned char>(*m_pos) : peekAfterRefill(); }
    int peekAfterRefill();
    bool available() { return m_pos < m_end || refill(); }
    bool refill();
    // The longest line an item is looked for in: an item, a carriage return and one more.
    static constexpr std::ptrdiff_t kLongestLine = kMaxItem + 2;
    std::string_view itemStepByStep();
    int fail() {
        m_failed = true;
        return 0;
    }

    files::RegularFileReader* m_file = nullptr;
    std::size_t m_capacity = 0;
    std::unique_ptr<char[]> m_buffer;
    const char* m_pos;
    const char* m_end;
    const char* m_keep = nullptr;  // where the token being read began
    bool m_atEnd = false;
    bool m_failed = false;
};

}  // namespace qel::engine
