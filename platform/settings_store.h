#pragma once
// The per-user settings store: sections of named 32-bit integers and strings.
// On Linux it is an ini file in the user's configuration folder
// ($XDG_CONFIG_HOME/TRVA/Qelwright.ini).  Every read names its default, which
// is returned when the value or its section is missing or unreadable.  A write
// answers whether it reached the file; one that fails stores nothing and keeps
// the old file as it was.  A symbolic link in the file's place is replaced by
// a file of its own, never written through.  Safe to call from any thread.

#include "core/settings_table.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qel::settings {

std::int32_t readInt(std::string_view section, std::string_view name, std::int32_t defaultValue);
std::string readString(std::string_view section, std::string_view name, std::string_view defaultValue);
bool writeInt(std::string_view section, std::string_view name, std::int32_t value);
// Unsigned 64-bit values (the step limit).  A stored negative number keeps its
// 32-bit meaning: -1 reads as 4294967295.
std::uint64_t readUnsigned64(std::string_view section, std::string_view name, std::uint64_t defaultValue);
bool writeUnsigned64(std::string_view section, std::string_view name, std::uint64_t value);
bool writeString(std::string_view section, std::string_view name, std::string_view value);

// Reads and writes of the keys of the table, with the table's default.
std::int32_t read(const Key& key);
std::string readText(const Key& key);
bool write(const Key& key, std::int32_t value);
std::uint64_t readUnsigned64(const Key& key);
bool writeUnsigned64(const Key& key, std::uint64_t value);
bool writeText(const Key& key, std::string_view value);

// The reconciled retranslation mode as read from the store now.
Retranslation readRetranslation();

// Path of the ini file that holds the store (for messages and tests).
std::string storePath();

}  // namespace qel::settings
