// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the per-user settings store: sections of named 32-bit integers and
// strings in an ini file in the user's configuration folder
// ($XDG_CONFIG_HOME/TRVA/Qelwright.ini, else ~/.config/TRVA/Qelwright.ini).
// Every read names its default, which is returned when the value or its
// section is missing or unreadable.  A store that is missing, unreadable, no
// regular file (a FIFO, a device) or far too large reads as empty.  Every
// read reads the file as it is at that moment (and parses it again when its
// bytes have changed).  Safe to call from any thread, and free of Qt, so that
// programs without windows read it too.

#include "core/settings_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::settings {

std::int32_t readInt(std::string_view section, std::string_view name, std::int32_t defaultValue);
std::string readString(std::string_view section, std::string_view name, std::string_view defaultValue);
// Unsigned 64-bit values (the step limit).  A stored negative number keeps its
// 32-bit meaning: -1 reads as 4294967295.
std::uint64_t readUnsigned64(std::string_view section, std::string_view name, std::uint64_t defaultValue);

// Reads of the keys of the table, with the table's default.
std::int32_t read(const Key& key);
std::string readText(const Key& key);
std::uint64_t readUnsigned64(const Key& key);

// The reconciled retranslation mode as read from the store now.
Retranslation readRetranslation();

// Path of the ini file that holds the store (for messages and tests).
std::string storePath();

// Larger than any store this program writes; a larger one reads as empty.
constexpr std::size_t kMaxStoreBytes = std::size_t(64) << 20;

}  // namespace qel::settings
