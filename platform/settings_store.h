// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing the per-user settings store (reading it: settings_reader.h).  A
// write answers whether it reached the file; one that fails stores nothing,
// keeps the old file as it was and is shown to the user in a message box
// (one box until a write succeeds again).  A symbolic link in the file's place is
// replaced by a file of its own, never written through.  Safe to call from
// any thread.

#include "platform/settings_reader.h"

#include <cstdint>
#include <string_view>

namespace qel::settings {

bool writeInt(std::string_view section, std::string_view name, std::int32_t value);
bool writeUnsigned64(std::string_view section, std::string_view name, std::uint64_t value);
bool writeString(std::string_view section, std::string_view name, std::string_view value);

// Writes of the keys of the table.
bool write(const Key& key, std::int32_t value);
bool writeUnsigned64(const Key& key, std::uint64_t value);
bool writeText(const Key& key, std::string_view value);

}  // namespace qel::settings
