// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marking a result with all declarations at once, in the time of one walk
// over the result and one over the declarations instead of their product.
//
// A subterm can equal a declaration only when both have the same number of
// nodes and the same skeleton (where abstractions, combinations, variables
// and free variables stand), counted the way `equals` pairs their nodes: so
// each result subterm and each declaration is summarised once by its size and
// a hash of its skeleton, and `equals` runs only where the summaries agree.
// Any `equals` that pairs the nodes this way, however strictly it compares
// the variables, rejects every pair the summaries reject.  Where the
// summaries agree, the answer of `equals` for a pair of nodes is worked out
// once and reused, so that declarations nested in one another, matching at
// every level of the result, are confirmed in the time of their size.
//
// Within one declaration the walk of markDeclaration labels exactly the
// matching subterms: the only subterms it does not visit lie below a match,
// and they are smaller than the declaration.  The labels set are therefore
// those of markDeclaration called from the last declaration to the first.

#include "engine/term_graph.h"

#include <functional>

namespace qel::engine {

// Labels `result` with every declaration, from the last to the first, asking
// `stopped` now and then.  False when it said yes before the end.
bool markAllDeclarations(TermGraph& graph, Node* result, const std::function<bool()>& stopped);

}  // namespace qel::engine
