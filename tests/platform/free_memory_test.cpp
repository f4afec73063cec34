// SPDX-License-Identifier: GPL-3.0-or-later
// The memory still available, read from the kernel's texts: /proc/meminfo's
// MemAvailable line, and a control group's limit and use.

#include "platform/free_memory.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

TEST(FreeMemory, ReadsMemAvailable) {
    EXPECT_EQ(memAvailableOf("MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   10485760 kB\n"),
              std::uint64_t{10} << 30);
    EXPECT_EQ(memAvailableOf("MemAvailable: 1 kB"), 1024u);  // the last line without its end
    EXPECT_EQ(memAvailableOf("MemTotal: 5 kB\nMemFree: 4 kB\n"), std::nullopt);
    EXPECT_EQ(memAvailableOf("MemAvailable: lots\n"), std::nullopt);
    EXPECT_EQ(memAvailableOf(""), std::nullopt);
}

TEST(FreeMemory, ReadsTheHeadroomOfAControlGroup) {
    EXPECT_EQ(groupHeadroomOf("4294967296\n", "1073741824\n"), std::uint64_t{3} << 30);
    EXPECT_EQ(groupHeadroomOf("100\n", "200\n"), 0u);  // over its limit already
    EXPECT_EQ(groupHeadroomOf("max\n", "1073741824\n"), std::nullopt);
    EXPECT_EQ(groupHeadroomOf("", ""), std::nullopt);  // no such group
}

}  // namespace
}  // namespace qel
