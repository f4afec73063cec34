// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_ini_utf8.h"

#include <algorithm>

namespace qel::settings::ini {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr std::string_view kByteOrderMarkBytes = "\xEF\xBB\xBF";

enum class Step { Decoded, Invalid, Unfinished };

struct Sequence {
    Step step = Step::Invalid;
    char32_t code = 0;
    std::size_t length = 1;  // bytes decoded; 1 for an invalid lead byte
};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The sequence at bytes[i].  Unfinished: the bytes end inside a sequence
// whose bytes so far are valid.
Sequence sequenceAt(std::string_view bytes, std::size_t i) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byteAt(i);
    if (lead < 0x80)
        return {Step::Decoded, lead, 1};
    std::size_t length = 0;
    char32_t code = 0, minimum = 0;
    if (lead < 0xC2)
        return {};
    if (lead < 0xE0)
        length = 2, code = lead & 0x1F, minimum = 0x80;
    else if (lead < 0xF0)
        length = 3, code = lead & 0x0F, minimum = 0x800;
    else if (lead < 0xF5)
        length = 4, code = lead & 0x07, minimum = 0x10000;
    else
        return {};
    const std::size_t available = bytes.size() - i - 1;
    for (std::size_t k = 1; k < length; ++k) {
        if (k > available)
            return {Step::Unfinished, 0, 0};
        if (!isContinuation(byteAt(i + k)))
            return {};
        code = (code << 6) | (byteAt(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return {};
    return {Step::Decoded, code, length};
}

void appendCode(char32_t code, Text& out) {
    if (code >= 0x10000) {
        out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        out += static_cast<char16_t>(code);
    }
}

// Decodes bytes[from...]; an unfinished sequence at the end is left
// undecoded and its start returned (bytes.size() when there is none).
std::size_t decodeFrom(std::string_view bytes, std::size_t from, Text& out) {
    std::size_t i = from;
    while (i < bytes.size()) {
        const Sequence s = sequenceAt(bytes, i);
        if (s.step == Step::Unfinished)
            return i;
        if (s.step == Step::Invalid)
            out += kReplacement;
        else
            appendCode(s.code, out);
        i += s.length;
    }
    return i;
}

}  // namespace

Text fromUtf8(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMarkBytes))
        bytes.remove_prefix(kByteOrderMarkBytes.size());
    Text text;
    // An unfinished sequence at the end: each of its bytes starts none.
    for (std::size_t i = decodeFrom(bytes, 0, text); i < bytes.size(); ++i)
        text += kReplacement;
    return text;
}

void ValueDecoder::append(std::string_view piece, Text& out) {
    if (piece.empty())
        return;
    std::size_t next = 0;
    if (!m_started || !m_unfinished.empty()) {
        // The first sequence, with what the last piece left unfinished.
        const std::size_t taken = std::min(piece.size(), 4 - m_unfinished.size());
        const std::string first = m_unfinished + std::string(piece.substr(0, taken));
        const Sequence s = sequenceAt(first, 0);
        if (s.step == Step::Unfinished) {
            m_unfinished = first;
            return;
        }
        if (s.step == Step::Invalid) {
            out += kReplacement;
            next = 1;
        } else {
            if (m_started || s.code != kByteOrderMark)
                appendCode(s.code, out);
            next = s.length - m_unfinished.size();
        }
        m_unfinished.clear();
        m_started = true;
    }
    const std::size_t end = decodeFrom(piece, next, out);
    m_unfinished = piece.substr(end);
}

}  // namespace qel::settings::ini
