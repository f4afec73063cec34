// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings store's ini format, read without Qt, exactly as the store's
// writer (QSettings' ini format) writes it: sections in brackets whose first
// part is the key's first part, keys with '/' written as '\' and other
// characters as %XX or %UXXXX, values with C-style escapes, quoted when they
// hold ';', ',' or '=' or begin or end in a blank, and "@@" for a leading '@'.
//
// Values of kinds the store never writes (lists, "@Variant(...)",
// "@ByteArray(...)" and the like) are kept as unreadable, so that a read
// falls back to its default.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace qel::settings {

// Full key ("Settings/Interpreter/MaxSteps", UTF-8) to its text; nullopt for
// a value of a kind the store does not read.
using IniValues = std::map<std::string, std::optional<std::string>>;

// Every key of an ini file.  Never fails: what cannot be parsed is skipped,
// as the writer's own reader skips it.
IniValues parseIni(std::string_view bytes);

// The full key of `name` in `section`: the section's backslashes nest like
// slashes, and empty parts are dropped (a section naming a folder ends in a
// slash).
std::string keyPath(std::string_view section, std::string_view name);

}  // namespace qel::settings
