// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the calling thread's stack lies, as the platform reads it for the
// interpreter's stack guard.  All zero when it cannot be told.

#include <cstddef>
#include <cstdint>

namespace qel {

struct ThreadStack {
    std::uintptr_t lowest = 0;  // lowest address of the stack
    std::size_t bytes = 0;
};

}  // namespace qel
