// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 one sequence at a time, and UTF-16 code units as UTF-8, for the
// places that read or write text without Qt.  The callers decide what stands
// for bytes that are no UTF-8 and for surrogates without their partner.

#include <cstddef>
#include <string>
#include <string_view>

namespace qel::utf8 {

// Length of the valid sequence at text[i] (its code point in `code`), or 0
// when the byte starts none.  Overlong forms, surrogates and values above
// U+10FFFF are not valid.
inline int sequenceAt(std::string_view text, std::size_t i, char32_t& code) {
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byteAt(i);
    int length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + static_cast<std::size_t>(length) > text.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        const unsigned next = byteAt(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

inline void append(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// UTF-16 code units as UTF-8; a surrogate without its partner becomes
// `unpaired`.
inline std::string fromUtf16(std::u16string_view units, char32_t unpaired) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            append(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append(out, unpaired);
        } else {
            append(out, u);
        }
    }
    return out;
}

}  // namespace qel::utf8
