// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes a resolved compile as a compiled program: an address header, a
// declaration header, one declaration block per definition in reading order,
// then the program block.  Nodes are numbered 1..N in the order they are
// written; a term is its root record followed depth-first by its children.
//
// Record layout (one node per line, indented by depth for the reader's eye up
// to 32 columns; the loader skips the indentation):
//   N:@ABS x        abstraction binding x, then a "." line, the body, ") N"
//   N:@COM apply    combination, then the function, the argument, ") N"
//   N:@VAR x        bound variable
//   N:@FRE y        free variable
//   N:@PTR M        use of the declaration whose root is node M
// The ":" is the marker character that the loader reads and ignores; the tag
// must follow it directly.
//
// Optimizing, a use of a definition is a pointer to the root of its
// declaration; otherwise every use is a fresh copy of the definition's term.

#include "compiler/includes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

// Most nodes a compiled program may have.
inline constexpr std::int64_t kMaxNodes = 20'000'000;

struct NodePlan {
    std::vector<std::int64_t> definitionNodes;  // per definition, as it will be written
    std::int64_t programNodes = 0;
    std::int64_t totalNodes = 0;  // saturates above kMaxNodes
};

// Counts the nodes that will be written; needs a unit without errors.
NodePlan planNodes(const CompileUnit& unit, bool optimize);

// Receives the compiled file's text in pieces; false stops the writing.
using TextSink = std::function<bool(std::string_view)>;

// Writes the compiled file's text to `sink` in pieces of about a megabyte, so
// that the text is never held whole.  `declarationWritten` is called after
// each declaration block with the definition's index.  False when the sink
// refused a piece.
bool writeProgram(const CompileUnit& unit, const NodePlan& plan, bool optimize,
                  const std::function<void(std::size_t)>& declarationWritten, const TextSink& sink);

}  // namespace vrk
