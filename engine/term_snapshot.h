// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A term copied out of the graph into plain data that outlives the run:
// nodes in prefix order, pointers followed, every variable linked to the
// abstraction that binds it, and subterms reached through a pointer to a
// declaration labelled with the declaration's name.  A snapshot holds at
// most a given number of nodes; the subterms beyond stand as elided nodes
// that know how many nodes they leave out, counted up to as many again as
// the snapshot holds (beyond that, `fullSize` is a lower bound).

#include "engine/term_graph.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qel::engine {

enum class SnapKind : std::uint8_t { Abstraction, Application, Variable, Free, Elided };

struct SnapNode {
    SnapKind kind;
    std::uint32_t name = 0;   // index into TermSnapshot::names: binder, variable or free name
    std::uint32_t label = 0;  // index of a declaration's name this subterm stands for; 0 none
    // Variable: prefix index of its binder, -1 when no abstraction binds it.
    // Elided: the number of nodes left out (at most INT32_MAX).
    std::int32_t extra = -1;
    std::uint32_t end = 0;  // one past this subterm's last node
};

struct TermSnapshot {
    std::vector<SnapNode> nodes;
    std::vector<std::string> names{std::string()};  // names[0] is empty
    std::int64_t fullSize = 0;                      // nodes of the whole term, pointers followed

    bool empty() const { return nodes.empty(); }
    bool elided() const { return fullSize > static_cast<std::int64_t>(nodes.size()); }
    std::size_t bytes() const;
    std::string_view nameOf(std::uint32_t index) const { return names[index]; }
    // Children in prefix order: an abstraction's body, an application's two parts.
    std::uint32_t body(std::uint32_t i) const { return i + 1; }
    std::uint32_t left(std::uint32_t i) const { return i + 1; }
    std::uint32_t right(std::uint32_t i) const { return nodes[i + 1].end; }
};

// Declaration roots by node, for labelling what pointers lead to.
using DeclarationRoots = std::unordered_map<const Node*, NameId>;
DeclarationRoots declarationRoots(const TermGraph& graph);

TermSnapshot snapshot(TermGraph& graph, const Node* root, std::size_t maxNodes,
                      const DeclarationRoots* roots = nullptr);

}  // namespace qel::engine
