// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 in the settings store's ini format, decoded to UTF-16 exactly as the
// format's own reader decodes it, broken input included: the store must find
// in every file what that reader finds there.

#include <string>
#include <string_view>

namespace qel::settings::ini {

using Text = std::u16string;

// Keys and section names: every byte that starts no valid sequence becomes
// U+FFFD, and a byte-order mark at the very start is dropped.
Text fromUtf8(std::string_view bytes);

// A value's text comes in pieces (the runs between its escapes and quotes),
// all decoded by one decoder, as its reader does:
// - a sequence cut short at the end of a piece goes on in the next piece; one
//   still unfinished when the value ends is dropped;
// - when the next piece does not finish it, one U+FFFD stands for the
//   unfinished sequence and for the piece's first byte, whatever that is;
// - a byte-order mark that begins the first piece is dropped.
class ValueDecoder {
public:
    void append(std::string_view piece, Text& out);

private:
    std::string m_unfinished;  // at most 3 bytes
    bool m_started = false;
};

}  // namespace qel::settings::ini
