// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The debug trace of the leftmost-outermost strategy: one line per beta
// step, the step's number and the whole term with the redex in square
// brackets.  A term wider than kTraceWidth shows the part around the redex,
// with "…" where it is cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel::engine {

inline constexpr std::size_t kTraceWidth = 160;

// `redexBegin` and `redexEnd` say where the redex stands in `term`.
std::string traceLine(std::uint64_t step, std::string_view term, std::size_t redexBegin, std::size_t redexEnd);

}  // namespace qel::engine
