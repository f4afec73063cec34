// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/format_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace qel::engine {

namespace {

constexpr std::array<bool, 256> kSpaces = [] {
    std::array<bool, 256> spaces{};
    for (unsigned char c : {' ', '\t', '\n', '\r', '\v', '\f'})
        spaces[c] = true;
    return spaces;
}();

bool isSpace(char c) { return kSpaces[static_cast<unsigned char>(c)]; }

std::uint32_t fourBytes(const char* at) {
    std::uint32_t four;
    std::memcpy(&four, at, 4);
    return four;
}

// The first line feed in [from, to), or `to`; sixteen bytes at a time where
// the processor compares them at once.
const char* lineFeedIn(const char* from, const char* to) {
#ifdef __SSE2__
    const __m128i feeds = _mm_set1_epi8('\n');
    for (; to - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feeds)))
            return from + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    while (from < to && *from != '\n')
        ++from;
    return from;
}

// Past the blanks from `from` (at most to `to`): runs of indentation at once.
const char* pastBlanks(const char* from, const char* to) {
#ifdef __SSE2__
    const __m128i blanks = _mm_set1_epi8(' ');
    for (; to - from >= 16; from += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, blanks)));
        if (same != 0xffff)
            return from + __builtin_ctz(~same);
    }
#endif
    while (from < to && *from == ' ')
        ++from;
    return from;
}

}  // namespace

FormatReader::FormatReader(files::RegularFileReader& file, std::size_t bufferBytes)
    : m_file(&file),
      m_capacity(std::max<std::size_t>(bufferBytes, 1)),
      m_buffer(std::make_unique_for_overwrite<char[]>(m_capacity)),
      m_pos(m_buffer.get()),
      m_end(m_pos) {}

std::string_view FormatReader::upTo(std::size_t max, char stop) {
    if (m_failed)
        return {};
    Token token(*this);
    std::size_t length = 0;
    while (length < max && available() && *m_pos != stop) {
        ++m_pos;
        ++length;
    }
    if (length == 0 && !available())
        m_failed = true;
    return token.text();
}

std::int32_t FormatReader::integer() {
    if (m_failed)
        return 0;
    skipSpace();
    int c = peek();
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++m_pos;
        c = peek();
    }
    if (c < '0' || c > '9')
        return fail();
    constexpr std::int64_t kMostDigits = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (;;) {
        // The digits within the buffer, then the rest after a refill.
        const char* p = m_pos;
        const char* const end = m_end;
        while (p < end && *p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            if (value > kMostDigits) {
                m_pos = p;
                return fail();
            }
        }
        m_pos = p;
        if (p < end || !refill())
            break;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return fail();
    return static_cast<std::int32_t>(value);
}

char FormatReader::marker() {
    if (m_failed)
        return 0;
    skipSpace();
    if (!available())
        return static_cast<char>(fail());
    return *m_pos++;
}

std::string_view FormatReader::word() {
    if (m_failed)
        return {};
    skipSpace();
    Token token(*this);
    while (available() && !isSpace(*m_pos))
        ++m_pos;
    std::string_view text = token.text();
    if (text.empty())
        m_failed = true;
    return text;
}

std::string_view FormatReader::item() {
    // The common case in one go: blanks, then a line that ends within the
    // longest item's reach, all within the buffer.  Anything else is read
    // step by step from the same place.
    constexpr std::ptrdiff_t kWindow = 64 + kLongestLine;
    const char* p = m_pos;
    if (!m_failed && m_end - p >= kWindow) {
        p = pastBlanks(p, p + 64);
        if (!isSpace(*p)) {
            const char* const feed = lineFeedIn(p, p + kLongestLine);
            std::size_t length = static_cast<std::size_t>(feed - p);
            if (length != 0 && p[length - 1] == '\r')
                --length;
            if (feed != p + kLongestLine && length != 0 && length <= kMaxItem) {
                m_pos = feed + 1;
                return {p, length};
            }
        }
    }
    return itemStepByStep();
}

std::string_view FormatReader::itemStepByStep() {
    if (m_failed)
        return {};
    skipSpace();
    Token token(*this);
    // A line longer than any item fails; it need not be read to its end.
    if (m_end - m_pos >= kLongestLine) {
        m_pos = lineFeedIn(m_pos, m_pos + kLongestLine);
    } else {
        while (available() && *m_pos != '\n' && token.length() < static_cast<std::size_t>(kLongestLine))
            ++m_pos;
    }
    std::string_view line = token.text();
    if (available() && *m_pos == '\n')
        ++m_pos;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty() || line.size() > kMaxItem) {
        m_failed = true;
        return {};
    }
    return line;
}

int FormatReader::tag() {
    if (m_failed)
        return kNoTag;
    // Every tag is four characters without a line feed: four bytes in the
    // buffer are compared whole.
    if (m_end - m_pos >= 4) {
        const std::uint32_t four = fourBytes(m_pos);
        for (int i = 0; i < static_cast<int>(std::size(kTags)); ++i)
            if (four == fourBytes(kTags[i])) {
                m_pos += 4;
                return i;
            }
        return kNoTag;
    }
    const std::string_view text = upTo(4, '\n');
    for (int i = 0; i < static_cast<int>(std::size(kTags)); ++i)
        if (text == kTags[i])
            return i;
    return kNoTag;
}

int FormatReader::recordStart(std::int32_t& number) {
    // The common case in one go: white space, at most nine digits, the marker
    // right behind them and a tag, all within the buffer.  Anything else is
    // read step by step from the same place.
    constexpr std::ptrdiff_t kWindow = 64;
    const char* p = m_pos;
    const char* const end = m_end;
    if (!m_failed && end - p >= kWindow) {
        const char* const last = end - 16;
        while (p < last && isSpace(*p))
            p = *p == ' ' ? pastBlanks(p, last) : p + 1;
        std::int32_t value = 0;
        const char* digits = p;
        while (p < last && *p >= '0' && *p <= '9' && p - digits < 9)
            value = value * 10 + (*p++ - '0');
        if (p != digits && p < last && !isSpace(*p) && (*p < '0' || *p > '9')) {
            const std::uint32_t four = fourBytes(p + 1);
            for (int i = 0; i < static_cast<int>(std::size(kTags)); ++i)
                if (four == fourBytes(kTags[i])) {
                    m_pos = p + 5;
                    number = value;
                    return i;
                }
        }
    }
    number = integer();
    marker();
    return tag();
}

void FormatReader::skipRestOfLine() {
    if (m_failed)
        return;
    for (int count = 0; count < 50 && available(); ++count)
        if (*m_pos++ == '\n')
            break;
}

void FormatReader::skipSpace() {
    for (;;) {
        // Indentation comes in runs of blanks, skipped at once.  (The cursor
        // is kept in a local: a member written through would be read anew
        // after every byte read.)
        const char* p = m_pos;
        const char* const end = m_end;
        while (p < end && isSpace(*p))
            p = *p == ' ' ? pastBlanks(p, end) : p + 1;
        m_pos = p;
        if (p < end || !refill())
            return;
    }
}

int FormatReader::peekAfterRefill() { return refill() ? static_cast<unsigned char>(*m_pos) : -1; }

// Moves what is still needed (the token being read, if any) to the front of
// the buffer and reads the next piece behind it.
bool FormatReader::refill() {
    if (!m_file || m_atEnd)
        return false;
    const char* from = m_keep ? m_keep : m_pos;
    const std::size_t kept = static_cast<std::size_t>(m_end - from);
    const std::size_t read = static_cast<std::size_t>(m_pos - from);
    if (kept == m_capacity) {  // a token as long as the buffer: make room
        auto larger = std::make_unique_for_overwrite<char[]>(m_capacity * 2);
        std::memcpy(larger.get(), from, kept);
        m_buffer = std::move(larger);
        m_capacity *= 2;
    } else if (kept != 0) {
        std::memmove(m_buffer.get(), from, kept);
    }
    char* buffer = m_buffer.get();
    if (m_keep)
        m_keep = buffer;
    m_pos = buffer + read;
    m_end = buffer + kept;
    std::size_t got = 0;
    const files::ReadStatus status = m_file->read(buffer + kept, m_capacity - kept, got);
    if (status != files::ReadStatus::Ok)
        throw FileReadError{status};
    m_end += got;
    m_atEnd = got == 0;
    return got != 0;
}

}  // namespace qel::engine
