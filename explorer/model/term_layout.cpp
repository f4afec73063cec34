// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/term_layout.h"

#include "explorer/model/term_text.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace qel::explorer {

using engine::SnapKind;
using engine::TermSnapshot;

namespace {

// Works out where the parts of a term go, either as a tree or as a diagram of bars and lines. Both
// builders first let visibleParts() mark each node as hidden, drawn or boxed, then recurse from
// the root and go no further below a box. The tree is placed with offsets relative to the parent
// that are summed at the end, while the diagram gets its final coordinates as it is drawn.
// pathTo() serves the marking too, when the options ask for a focus.
enum class Shown : std::uint8_t { Hidden, Node, Box };

// Which nodes are drawn: breadth first from the root until the bound, so
// that the top of a large term is what shows.  Named subterms and the first
// parts past the bound are drawn as boxes.
struct Visible {
    std::vector<Shown> shown;
    std::int64_t elided = 0;
};

// Counts the node itself, and an elided node as the number of nodes it stands for: an application
// of a variable to an elided part of 40 gives 1 + 1 + 40 = 42.
std::int64_t nodesBelow(const TermSnapshot& t, std::uint32_t i) {
    std::int64_t count = 0;
    for (std::uint32_t k = i; k < t.nodes[i].end; ++k)
        count += t.nodes[k].kind == SnapKind::Elided ? t.nodes[k].extra : 1;
    return count;
}

bool isNamed(const TermSnapshot&, std::uint32_t i, const LayoutOptions& o) {
    // A name loses its effect for a node the options list as expanded, which is then drawn in
    // full.
    return o.names && !(*o.names)[i].empty() && !(o.expanded && o.expanded->count(i));
}

// The children of node `i` in prefix order.
std::vector<std::uint32_t> childrenOf(const TermSnapshot& t, std::uint32_t i) {
    switch (t.nodes[i].kind) {
    case SnapKind::Abstraction: return {t.body(i)};
    case SnapKind::Application: return {t.left(i), t.right(i)};
    default: return {};
    }
}

// The path from the root to the subterm around the focus: its nodes are
// drawn, what branches off it becomes a box.  Returns the subterm's root.
std::uint32_t showPathToFocus(const TermSnapshot& t, const LayoutOptions& o, Visible& v) {
    // A focus past the end falls back to the last node; the term must not be empty here.
    const std::uint32_t focus = std::min<std::uint32_t>(*o.focus, std::uint32_t(t.nodes.size() - 1));
    std::vector<std::uint32_t> path = pathTo(t, focus);
    // Drops focusContext nodes from the end of the path, but never the root. A path of 6 with a
    // context of 2 keeps 4, so the subterm drawn starts two levels above the focus.
    path.resize(path.size() - std::min(path.size() - 1, std::size_t(std::max(0, o.focusContext))));
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        v.shown[path[k]] = Shown::Node;
        for (std::uint32_t child : childrenOf(t, path[k]))
            if (child != path[k + 1]) {
                v.shown[child] = Shown::Box;
                // Named and free parts are boxes in their own right and show their name, so they
                // do not count as left out.
                if (!isNamed(t, child, o) && t.nodes[child].kind != SnapKind::Free)
                    v.elided += nodesBelow(t, child);
            }
    }
    return path.back();
}

Visible visibleParts(const TermSnapshot& t, const LayoutOptions& o) {
    Visible v;
    v.shown.assign(t.nodes.size(), Shown::Hidden);
    if (t.empty())
        return v;
    const std::uint32_t top = o.focus ? showPathToFocus(t, o, v) : 0;
    // The search starts at the subterm around the focus, so the nodes on the path to it do not use
    // up maxNodes.
    std::deque<std::uint32_t> queue{top};
    std::size_t drawn = 0;
    while (!queue.empty()) {
        const std::uint32_t i = queue.front();
        queue.pop_front();
        const SnapKind kind = t.nodes[i].kind;
        // Tested before the bound, so that such a part keeps its name even when the bound has been
        // reached.
        if (kind != SnapKind::Elided && (isNamed(t, i, o) || kind == SnapKind::Free)) {
            ++drawn;
            v.shown[i] = Shown::Box;
            continue;
        }
        // Nodes still waiting become boxes and their children are never queued, which ends the
        // search. The top is exempt, so at least its own node is drawn even with a bound of 0.
        if (drawn >= o.maxNodes && i != top) {
            v.shown[i] = Shown::Box;
            v.elided += nodesBelow(t, i);
            continue;
        }
        ++drawn;
        if (kind == SnapKind::Elided) {
            v.shown[i] = Shown::Box;
            v.elided += t.nodes[i].extra;
            continue;
        }
        v.shown[i] = Shown::Node;
        if (kind == SnapKind::Abstraction)
            queue.push_back(t.body(i));
        if (kind == SnapKind::Application) {
            queue.push_back(t.left(i));
            queue.push_back(t.right(i));
        }
    }
    return v;
}

std::string boxText(const TermSnapshot& t, std::uint32_t i, const LayoutOptions& o, ItemKind& kind) {
    const engine::SnapNode& n = t.nodes[i];
    // The order of these tests sets the kind: a free variable stays Free even if it has a name of
    // its own in the options.
    if (n.kind == SnapKind::Free) {
        kind = ItemKind::Free;
        return std::string(shownName(t.nameOf(n.name), o.showRenaming));
    }
    if (isNamed(t, i, o) && n.kind != SnapKind::Elided) {
        kind = ItemKind::Named;
        return (*o.names)[i];
    }
    kind = ItemKind::Elided;
    return "\u2026 " + std::to_string(nodesBelow(t, i)) + " nodes";
}

// A tidy tree: every subterm keeps the outline of its left and right edges
// level by level, and an application puts its two parts as close side by
// side as their outlines allow.  Positions are first kept relative to the
// parent, then summed from the root down.
class TreeBuilder {
public:
    TreeBuilder(const TermSnapshot& t, const LayoutOptions& o) : m_t(t), m_o(o), m_v(visibleParts(t, o)) {}

    TreeLayout build() {
        TreeLayout out;
        if (m_t.empty())
            return out;
        m_out = &out;
        const Outline outline = place(0, -1, 0);
        double least = 0, most = 0;
        // The outline is relative to the root, so least is how far the picture reaches to the left
        // of it.
        for (std::size_t d = 0; d < outline.left.size(); ++d) {
            least = std::min(least, outline.left[d]);
            most = std::max(most, outline.right[d]);
        }
        for (std::size_t k = 0; k < out.items.size(); ++k) {
            TreeItem& item = out.items[k];
            // Parents come before their children, so the parent's x is already final here. The
            // root starts at -least, which puts the leftmost edge at 0: with least at -1.5 the
            // root stands at 1.5.
            const double parentX = item.parent >= 0 ? out.items[static_cast<std::size_t>(item.parent)].x : -least;
            item.x = parentX + m_offset[k];
        }
        for (TreeItem& item : out.items) {
            if (item.kind != ItemKind::Variable)
                continue;
            const std::int32_t binder = m_t.nodes[item.node].extra;
            // Binders are given as node indices and must be turned into item indices. An item
            // without a match keeps its initial binder.
            auto found = m_itemOf.find(binder);
            if (binder >= 0 && found != m_itemOf.end())
                item.binder = found->second;
        }
        out.width = std::max(1.0, most - least);
        out.elidedNodes = m_v.elided;
        return out;
    }

private:
    static constexpr double kGap = 0.22;

    struct Outline {
        std::vector<double> left, right;  // per level below the subterm's root, relative to it
    };

    static double widthOf(ItemKind kind, const std::string& text) {
        if (kind == ItemKind::Application)
            return 0.4;
        // The size is in bytes, so a lambda sign counts as two in UTF-8. Short texts get the
        // minimum of 0.62, and 12 bytes give 1.5 + 0.34 = 1.84.
        return std::max(0.62, 0.125 * static_cast<double>(text.size()) + 0.34);
    }

    // Lays out the subterm at `i`; items are added in prefix order, so an
    // item's parent always comes before it.
    Outline place(std::uint32_t i, std::int32_t parent, int depth) {
        const auto index = static_cast<std::int32_t>(m_out->items.size());
        m_itemOf[static_cast<std::int32_t>(i)] = index;
        // The kind and text are filled in at the end, but the item must be added now to hold its
        // place before its children.
        m_out->items.push_back({i, ItemKind::Variable, 0, static_cast<double>(depth), {}, parent, -1});
        m_offset.push_back(0);
        m_out->height = std::max(m_out->height, static_cast<double>(depth + 1));
        const engine::SnapNode& n = m_t.nodes[i];
        ItemKind kind = ItemKind::Variable;
        std::string text;
        Outline outline;
        if (m_v.shown[i] == Shown::Box) {
            text = boxText(m_t, i, m_o, kind);
        } else if (n.kind == SnapKind::Abstraction) {
            kind = ItemKind::Abstraction;
            text = "\u03bb" + std::string(shownName(m_t.nameOf(n.name), m_o.showRenaming));
            // The body keeps an offset of 0 and so stands straight below its abstraction.
            outline = place(m_t.body(i), index, depth + 1);
        } else if (n.kind == SnapKind::Application) {
            kind = ItemKind::Application;
            text = "@";
            // The next item added is the root of the part about to be placed, so the current size
            // is its index.
            const std::size_t leftItem = m_out->items.size();
            Outline left = place(m_t.left(i), index, depth + 1);
            const std::size_t rightItem = m_out->items.size();
            Outline right = place(m_t.right(i), index, depth + 1);
            double shift = 0;
            // Only levels that both parts reach can collide, and the tightest one sets the
            // distance. Two variables with one-letter names are 0.62 wide each, so the shift is
            // 0.31 + 0.31 + 0.22 = 0.84 and they stand at -0.42 and +0.42.
            for (std::size_t d = 0; d < std::min(left.left.size(), right.left.size()); ++d)
                shift = std::max(shift, left.right[d] - right.left[d] + kGap);
            m_offset[leftItem] = -shift / 2;
            m_offset[rightItem] = shift / 2;
            outline = merge(left, right, shift / 2);
        } else {
            text = std::string(shownName(m_t.nameOf(n.name), m_o.showRenaming));
        }
        const double half = widthOf(kind, text) / 2;
        // The outline so far begins at the children's level; putting this node's own half width in
        // front moves it down by one.
        outline.left.insert(outline.left.begin(), -half);
        outline.right.insert(outline.right.begin(), half);
        // Fetched by index again, because placing the children may have moved the items in memory.
        TreeItem& item = m_out->items[static_cast<std::size_t>(index)];
        item.kind = kind;
        item.text = std::move(text);
        return outline;
    }

    static Outline merge(Outline& left, Outline& right, double half) {
        Outline out;
        const std::size_t levels = std::max(left.left.size(), right.left.size());
        out.left.resize(levels);
        out.right.resize(levels);
        for (std::size_t d = 0; d < levels; ++d) {
            const bool l = d < left.left.size(), r = d < right.left.size();
            // Where only one part reaches a level, it supplies both edges there. The half shift
            // turns edges relative to each part's root into edges relative to their parent.
            out.left[d] = l ? left.left[d] - half : right.left[d] + half;
            out.right[d] = r ? right.right[d] + half : left.right[d] - half;
        }
        return out;
    }

    const TermSnapshot& m_t;
    const LayoutOptions& m_o;
    Visible m_v;
    TreeLayout* m_out = nullptr;
    std::vector<double> m_offset;  // per item: x relative to its parent
    std::unordered_map<std::int32_t, std::int32_t> m_itemOf;
};

class DiagramBuilder {
public:
    DiagramBuilder(const TermSnapshot& t, const LayoutOptions& o) : m_t(t), m_o(o), m_v(visibleParts(t, o)) {}

    DiagramLayout build() {
        DiagramLayout out;
        if (m_t.empty())
            return out;
        m_out = &out;
        // For ~x. x x the bar lies at row 0, both variables run from it to row 1, and the link
        // joins them at 1.5. The part is 2 wide and 2 high, so the picture's height is 3.
        const Part root = draw(0, 0, 0);
        // The term's own line leaves the picture at the bottom.
        out.height = root.height + 1;
        out.verticals[root.line].y2 = out.height;
        out.width = root.width;
        out.elidedNodes = m_v.elided;
        return out;
    }

private:
    struct Part {
        double width, height;
        // An index stays valid while more verticals are added; a pointer might not.
        std::size_t line;  // index of the vertical that carries the part's value
    };

    // Draws the subterm at `i` with its top left corner at column `col`, row `row`.
    Part draw(std::uint32_t i, double col, double row) {
        const engine::SnapNode& n = m_t.nodes[i];
        if (m_v.shown[i] == Shown::Box) {
            ItemKind kind;
            std::string text = boxText(m_t, i, m_o, kind);
            const double width =
                kind == ItemKind::Free ? 1.0 : std::max(1.0, 0.34 * static_cast<double>(text.size()) + 0.4);
            m_out->boxes.push_back({col + 0.1, row + 0.15, width - 0.2, 0.7, std::move(text), i, kind});
            // The stub under the box plays the part of a variable's line, so an application can
            // lengthen and link it in the same way.
            m_out->verticals.push_back({col + 0.5, row + 0.85, col + 0.5, row + 1, i});
            return {width, 1, m_out->verticals.size() - 1};
        }
        switch (n.kind) {
        case SnapKind::Abstraction: {
            // The row must be known before the body is drawn, since its variables start from this
            // bar.
            m_rowOf[static_cast<std::int32_t>(i)] = row;
            const std::size_t bar = m_out->bars.size();
            m_out->bars.push_back({col, row, col, row, i});
            m_out->binderNames.emplace_back(i, std::string(shownName(m_t.nameOf(n.name), m_o.showRenaming)));
            const Part body = draw(m_t.body(i), col, row + 1);
            // The bar's ends depend on the body's width, known only now. With a width of 1 the bar
            // runs from col + 0.15 to col + 0.85.
            m_out->bars[bar].x1 = col + 0.15;
            m_out->bars[bar].x2 = col + body.width - 0.15;
            return {body.width, body.height + 1, body.line};
        }
        case SnapKind::Application: {
            const Part f = draw(m_t.left(i), col, row);
            const Part a = draw(m_t.right(i), col + f.width, row);
            // The link goes below the taller part, and both lines are lengthened to meet it. The
            // left line then carries the application's value, so an enclosing application extends
            // that one.
            const double bottom = row + std::max(f.height, a.height);
            m_out->verticals[f.line].y2 = bottom + 0.5;
            m_out->verticals[a.line].y2 = bottom + 0.5;
            m_out->links.push_back(
                {m_out->verticals[f.line].x1, bottom + 0.5, m_out->verticals[a.line].x1, bottom + 0.5, i});
            return {f.width + a.width, bottom - row + 1, f.line};
        }
        default: {  // a variable: down from its binder's bar
            auto binder = m_rowOf.find(n.extra);
            // A variable with no recorded bar gets a stub half a row long.
            const double top = binder != m_rowOf.end() ? binder->second : row - 0.5;
            m_out->verticals.push_back({col + 0.5, top, col + 0.5, row, i});
            // A variable takes up no row of its own, hence the height of 0; whatever encloses it
            // moves the lower end of its line.
            return {1, 0, m_out->verticals.size() - 1};
        }
        }
    }

    const TermSnapshot& m_t;
    const LayoutOptions& m_o;
    Visible m_v;
    DiagramLayout* m_out = nullptr;
    std::unordered_map<std::int32_t, double> m_rowOf;
};

}  // namespace

std::vector<std::uint32_t> pathTo(const TermSnapshot& t, std::uint32_t node) {
    std::vector<std::uint32_t> path;
    // An empty path tells the caller that the node does not exist.
    if (t.empty() || node >= t.nodes.size())
        return path;
    path.push_back(0);
    while (path.back() != node) {
        const std::vector<std::uint32_t> children = childrenOf(t, path.back());
        // A child's subterm covers the indices from the child up to its end, so at most one child
        // contains the node. If none does, the path stops at the deepest node reached.
        auto next = std::find_if(children.begin(), children.end(),
                                 [&](std::uint32_t c) { return c <= node && node < t.nodes[c].end; });
        if (next == children.end())
            break;
        path.push_back(*next);
    }
    return path;
}

TreeLayout layoutTree(const TermSnapshot& term, const LayoutOptions& options) {
    // The builder keeps references to both arguments but lives only for this expression, and the
    // layout is returned by value.
    return TreeBuilder(term, options).build();
}

DiagramLayout layoutDiagram(const TermSnapshot& term, const LayoutOptions& options) {
    return DiagramBuilder(term, options).build();
}

}  // namespace qel::explorer
