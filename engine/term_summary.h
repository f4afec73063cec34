// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a substitution knows of a working subterm without walking it.
//
// A summary is made from the parts' summaries when substitution builds a
// node, and when a normal-order pass finds that it leaves a node as it is;
// evaluation that may change a node drops it.  It tells whether a rebuild
// would make the subterm again node for node ("neutral": only working nodes,
// variables, free variables and pointers to closed abstractions), the
// Variables it leaves free (exactly, however many: a few in the node, more as
// one of the graph's shared name sets), how many working nodes `copy` would
// build of it, and how many nodes its rebuild holds at once.

#include "engine/term_graph.h"

#include <cstdint>

namespace qel::engine {

// Sets `made`'s summary from those of its parts.
void summarise(TermGraph& graph, Node* made);
inline void forgetSummary(Node* node) { node->summary.flags = 0; }

// True when the summary of `term`, a working abstraction or combination,
// tells the Variables it leaves free.
bool tellsFreeVariables(const TermGraph& graph, const Node* term);
bool setHoldsVariable(const TermGraph& graph, NameSetId set, NameId name);
// For a term `tellsFreeVariables` accepts: whether it leaves `name` free.
inline bool leavesVariableFree(const TermGraph& graph, const Node* term, NameId name) {
    const TermSummary& summary = term->summary;
    if (summary.freeCount == kFreeInSet)
        return setHoldsVariable(graph, summary.freeSet, name);
    for (std::uint8_t i = 0; i < summary.freeCount; ++i)
        if (summary.freeNames[i] == name)
            return true;
    return false;
}

// True when a substitution of `bound` would rebuild the working `node` node
// for node: it is neutral and `bound` is not free in it.
inline bool unchangedBySubstitution(const TermGraph& graph, const Node* node, NameId bound) {
    constexpr std::uint8_t kNeutral = kSummaryValid | kSummaryNeutral;
    return (node->summary.flags & kNeutral) == kNeutral && node->summary.freeCount != kFreeUnknown &&
           !leavesVariableFree(graph, node, bound);
}

// For a node that `unchangedBySubstitution` accepts: the most nodes more than
// before that its rebuild for `bound` holds at once.  An abstraction binding
// `bound` again is left as it is by the rebuild, so the noted peak is only an
// upper bound where one may; then up to `visits` nodes are looked at (and
// counted off), and kPeakUnknown is the answer when that is not enough.
std::uint32_t rebuildPeak(const Node* node, NameId bound, int& visits);

}  // namespace qel::engine
