// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/leftmost_trace.h"

#include <algorithm>

namespace qel::engine {

namespace {

constexpr std::string_view kCut = "\u2026";

bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string traceLine(std::uint64_t step, std::string_view term, std::size_t redexBegin, std::size_t redexEnd) {
    redexBegin = std::min(redexBegin, term.size());
    redexEnd = std::clamp(redexEnd, redexBegin, term.size());
    std::string marked;
    marked.reserve(term.size() + 2);
    marked.append(term.substr(0, redexBegin)).append("[");
    marked.append(term.substr(redexBegin, redexEnd - redexBegin)).append("]");
    marked.append(term.substr(redexEnd));

    std::string line = "DEBUG [" + std::to_string(step) + "] ";
    if (marked.size() <= kTraceWidth)
        return line + marked;
    // The redex starts a quarter into the window, or as far left as the
    // term allows; the window does not split a UTF-8 character.
    std::size_t start = redexBegin > kTraceWidth / 4 ? redexBegin - kTraceWidth / 4 : 0;
    start = std::min(start, marked.size() - kTraceWidth);
    std::size_t end = start + kTraceWidth;
    while (start > 0 && continuesCharacter(marked[start]))
        --start;
    while (end < marked.size() && continuesCharacter(marked[end]))
        ++end;
    if (start > 0)
        line += kCut;
    line.append(marked, start, end - start);
    if (end < marked.size())
        line += kCut;
    return line;
}

}  // namespace qel::engine
