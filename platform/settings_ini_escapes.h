// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The escapes of the settings store's ini format: of keys and section names
// ('\\' for '/', %XX and %UXXXX for other characters) and of values (quotes,
// C-style escapes, "@@" for a leading '@'), read as the format's writer
// writes them.  Text is handled in UTF-16, as the writer handles it, so that
// escapes of single code units behave alike.

#include "platform/settings_ini_utf8.h"

#include <optional>
#include <string>
#include <string_view>

namespace qel::settings::ini {

// As the writer encodes its keys and values: '?' for a lone surrogate.
std::string toUtf8(const Text& text);

// Without the ASCII blanks at either end.
std::string_view trimmed(std::string_view text);

// Appends the key or section name that `bytes` escape.
void appendUnescapedKey(std::string_view bytes, Text& out);

// The text of the value that `bytes` (all after the '=') hold; nullopt for
// kinds the store never writes: lists, "@Variant(...)", "@ByteArray(...)"
// and the like.
std::optional<std::string> valueOf(std::string_view bytes);

}  // namespace qel::settings::ini
