// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a substitution knows of a working subterm without walking it.
//
// A summary is made from the parts' summaries when substitution builds a
// node, and when a normal-order pass finds that it leaves a node as it is;
// evaluation that may change a node drops it.  It tells whether a rebuild
// would make the subterm again node for node ("neutral": only working nodes,
// variables, free variables and pointers to closed abstractions), the
// Variables it leaves free when there are few, how many working nodes `copy`
// would build of it, and how many nodes its rebuild holds at once.

#include "engine/free_names.h"
#include "engine/term_graph.h"

#include <cstdint>

namespace qel::engine {

// Sets `made`'s summary from those of its parts.
void summarise(TermGraph& graph, Node* made);
inline void forgetSummary(Node* node) { node->summary = 0; }

// Adds the Variables a summarised working term leaves free to `out`; false
// when its summary does not tell them.
bool summarisedVariables(const TermGraph& graph, const Node* term, FreeNames& out);

// True when a substitution of `bound` would rebuild the working `node` node
// for node: it is neutral and `bound` is not free in it.
bool unchangedBySubstitution(const Node* node, NameId bound);

// For a node that `unchangedBySubstitution` accepts: the most nodes more than
// before that its rebuild for `bound` holds at once.  An abstraction binding
// `bound` again is left as it is by the rebuild, so the noted peak is only an
// upper bound where one may; then up to `visits` nodes are looked at (and
// counted off), and kPeakUnknown is the answer when that is not enough.
std::uint32_t rebuildPeak(const Node* node, NameId bound, int& visits);

}  // namespace qel::engine
