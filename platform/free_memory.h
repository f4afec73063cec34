// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How much memory this process could still take before the system (or the
// control group it runs in) runs out: what the kernel counts as available,
// less where a control group's limit lies lower.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qel {

// Bytes, or nothing when the system does not say.
std::optional<std::uint64_t> availableMemoryBytes();

// The parts, for tests: the "MemAvailable:" line of /proc/meminfo's text,
// and a control group's limit ("max" when it has none) and use, as its
// files memory.max and memory.current (or memory.limit_in_bytes and
// memory.usage_in_bytes) hold them.
std::optional<std::uint64_t> memAvailableOf(std::string_view meminfo);
std::optional<std::uint64_t> groupHeadroomOf(std::string_view memoryMax, std::string_view memoryCurrent);

}  // namespace qel
