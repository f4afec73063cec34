// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the parts of a term picture go, as plain data: the tree (abstraction,
// application and variable nodes, each variable linked to its binder) and the
// lambda diagram (binders as horizontal bars, variables as vertical lines
// down from their binder's bar, applications as links between the lines of
// their two parts).  Subterms named by declarations are laid out as one box
// with the name unless opened; past a bound on the nodes drawn the lower
// parts become boxes that say how many nodes they leave out.  A picture may
// instead be about one node of a large term: it then shows that node's
// neighbourhood and, above it, the path from the root, with everything that
// branches off the path folded into boxes.  Units are abstract: one tree
// slot or one diagram column is 1.

#include "engine/term_snapshot.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qel::explorer {

struct LayoutOptions {
    const std::vector<std::string>* names = nullptr;  // from markNames; none: no named boxes
    const std::set<std::uint32_t>* expanded = nullptr;
    bool showRenaming = false;
    std::size_t maxNodes = 6000;  // nodes drawn at most
    // The node the picture is about: drawn with the subterm `focusContext`
    // levels above it (as far as maxNodes goes), and the path down to that
    // subterm from the root; none: the top of the term.
    std::optional<std::uint32_t> focus = std::nullopt;
    int focusContext = 2;
};

enum class ItemKind : std::uint8_t { Abstraction, Application, Variable, Free, Named, Elided };

struct TreeItem {
    std::uint32_t node;  // prefix index in the snapshot
    ItemKind kind;
    double x, y;               // centre; y is the depth
    std::string text;          // "~x", "@", "x", a name, or "… 120 nodes"
    std::int32_t parent = -1;  // item index
    std::int32_t binder = -1;  // variables: item index of their abstraction
};

struct TreeLayout {
    std::vector<TreeItem> items;
    double width = 0, height = 0;
    std::int64_t elidedNodes = 0;  // nodes left out beyond the bound (snapshot elisions included)
};

TreeLayout layoutTree(const engine::TermSnapshot& term, const LayoutOptions& options = {});

struct DiagramLine {
    double x1, y1, x2, y2;
    std::uint32_t node;  // the abstraction, variable or application it belongs to
};

struct DiagramBox {  // a named or elided subterm
    double x, y, width, height;
    std::string text;
    std::uint32_t node;
    ItemKind kind;
};

struct DiagramLayout {
    std::vector<DiagramLine> bars;       // abstractions
    std::vector<DiagramLine> verticals;  // variables and the lines of boxes
    std::vector<DiagramLine> links;      // applications
    std::vector<DiagramBox> boxes;
    std::vector<std::pair<std::uint32_t, std::string>> binderNames;  // bars' names, same order as bars
    double width = 0, height = 0;
    std::int64_t elidedNodes = 0;
};

DiagramLayout layoutDiagram(const engine::TermSnapshot& term, const LayoutOptions& options = {});

// The nodes from the root down to `node`, both included; empty when `node`
// is not in the term.
std::vector<std::uint32_t> pathTo(const engine::TermSnapshot& term, std::uint32_t node);

}  // namespace qel::explorer
