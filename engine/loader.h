// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a compiled program file (".vrk") into the term graph: the address
// header, the declaration blocks and the program term, every node numbered
// and registered.  A file that would break the sharing of loaded nodes
// (numbers that repeat or lie outside the table, pointers to numbers without
// a node, pointer cycles) is rejected before anything runs.

#include "engine/term_graph.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qel::engine {

struct LoadResult {
    bool loaded = false;
    std::string message;  // the box to show; empty when the load ends silently
};

// How much of a file the loader holds at a time.
inline constexpr std::size_t kReadBufferBytes = std::size_t(1) << 17;

// Checks the path, reads the file in pieces of `bufferBytes` and loads it.
LoadResult loadProgram(const std::string& path, TermGraph& graph, std::size_t bufferBytes = kReadBufferBytes);

// Loads a file's contents (everything after the path checks).
LoadResult loadProgramText(std::string_view contents, TermGraph& graph);

}  // namespace qel::engine
