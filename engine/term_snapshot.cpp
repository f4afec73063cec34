// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/term_snapshot.h"

#include <algorithm>
#include <limits>

namespace qel::engine {

// Adds up capacities rather than sizes, so storage reserved but unfilled counts as held. The
// result is an estimate: a string short enough to sit inside its own object has those characters
// counted twice.
std::size_t TermSnapshot::bytes() const {
    std::size_t total = sizeof(TermSnapshot) + nodes.capacity() * sizeof(SnapNode);
    for (const std::string& name : names)
        total += sizeof(std::string) + name.capacity();
    return total;
}

// An entry without a term is skipped. `emplace` keeps the first entry for a key, so when two
// declarations share one root node the earlier one names it.
DeclarationRoots declarationRoots(const TermGraph& graph) {
    DeclarationRoots roots;
    for (const DeclarationEntry& entry : graph.declarations)
        if (entry.term)
            roots.emplace(entry.term, entry.name);
    return roots;
}

namespace {

// How many left-out nodes a snapshot counts at most: enough for the sizes
// shown beside elided parts, few enough to walk in milliseconds.
constexpr std::int64_t kCountedLeftOut = 1 << 20;

// Walks the term with its own stack instead of recursion, so a deeply nested term cannot exhaust
// the call stack. Good for one `take`, which moves the result out.
class Snapper {
public:
    Snapper(TermGraph& graph, std::size_t maxNodes, const DeclarationRoots* roots)
        : m_graph(graph),
          m_maxNodes(maxNodes),
          m_countBudget(std::max<std::int64_t>(static_cast<std::int64_t>(maxNodes) + 1, kCountedLeftOut)),
          m_roots(roots) {}

    TermSnapshot take(const Node* root) {
        m_work.push_back({root, 0, false});
        while (!m_work.empty()) {
            Item item = m_work.back();
            m_work.pop_back();
            if (item.exit)
                leave(item.index, item.node->name);
            else
                enter(item.node);
        }
        // Each elided node is already one of `nodes`, so `m_leftOut` holds only its size less one.
        // Three nodes, one of them standing for 5, give 3 + 4 = 7.
        m_out.fullSize = static_cast<std::int64_t>(m_out.nodes.size()) + m_leftOut;
        return std::move(m_out);
    }

private:
    // An item with `exit` set closes the inner node at `index`; for the others `index` is unused.
    struct Item {
        const Node* node;
        std::uint32_t index;
        bool exit;
    };

    // `names` starts with the empty string at 0, so the first real name gets 1 and a label of 0
    // can mean none.
    std::uint32_t nameIndex(NameId id) {
        auto [it, added] = m_nameIndex.emplace(id, static_cast<std::uint32_t>(m_out.names.size()));
        if (added)
            m_out.names.emplace_back(m_graph.names.text(id));
        return it->second;
    }

    // A link to nothing (a dangling pointer) shows as a free "?".
    std::uint32_t unknownName() {
        if (m_unknown == 0) {
            m_unknown = static_cast<std::uint32_t>(m_out.names.size());
            m_out.names.emplace_back("?");
        }
        return m_unknown;
    }

    // Follows pointers; the outermost declaration met names the subterm.
    const Node* resolve(const Node* node, std::uint32_t& label) {
        // The guard ends the walk if pointers lead round in a circle.
        for (int guard = 0; node; ++guard) {
            if (label == 0 && m_roots) {
                auto found = m_roots->find(node);
                if (found != m_roots->end())
                    label = nameIndex(found->second);
            }
            if (node->kind != NodeKind::Pointer || guard > 1'000'000)
                break;
            node = m_graph.lookup(node->target);
        }
        return node;
    }

    void enter(const Node* node) {
        const auto index = static_cast<std::uint32_t>(m_out.nodes.size());
        if (!node) {
            m_out.nodes.push_back({SnapKind::Free, unknownName(), 0, -1, index + 1});
            return;
        }
        // The limit stops nodes from being opened, but each subterm still waiting adds one elided
        // node. With a limit of 1, an application yields itself and two elided parts, three nodes
        // in all.
        if (m_out.nodes.size() >= m_maxNodes) {
            // Counting what is left out costs a walk of it, which for a
            // term that shares its parts may be far longer than the term's
            // life: past a budget of nodes counted, an elided part counts
            // as one node.
            const std::int64_t size = std::max<std::int64_t>(m_graph.size(node, m_countBudget), 1);
            // Kept at 1 or more so that later parts still count as one node. From 1,048,576, a
            // part of 1,000,000 leaves 48,576 for the next.
            m_countBudget = std::max<std::int64_t>(m_countBudget - size, 1);
            m_leftOut += size - 1;
            const auto clamped =
                static_cast<std::int32_t>(std::min<std::int64_t>(size, std::numeric_limits<std::int32_t>::max()));
            m_out.nodes.push_back({SnapKind::Elided, 0, 0, clamped, index + 1});
            return;
        }
        std::uint32_t label = 0;
        node = resolve(node, label);
        if (!node) {
            m_out.nodes.push_back({SnapKind::Free, unknownName(), label, -1, index + 1});
            return;
        }
        switch (node->kind) {
        case NodeKind::Abstraction: {
            m_out.nodes.push_back({SnapKind::Abstraction, nameIndex(node->name), label, -1, 0});
            m_binders[node->name].push_back(index);
            // Pushed before the body, so it is popped only once the whole body has been written
            // and its binder can go out of scope.
            m_work.push_back({node, index, true});
            m_work.push_back({node->left, 0, false});
            break;
        }
        case NodeKind::Combination:
            m_out.nodes.push_back({SnapKind::Application, 0, label, -1, 0});
            m_work.push_back({node, index, true});
            // The right part goes on the stack first so that the left is written first; `left` and
            // `right` of the snapshot rely on that order.
            m_work.push_back({node->right, 0, false});
            m_work.push_back({node->left, 0, false});
            break;
        case NodeKind::Variable: {
            // The innermost open binder wins: in an abstraction of x at 0 around another of x at
            // 1, an x at 2 links to 1. A name whose abstractions have all closed keeps an empty
            // stack, hence the second test.
            auto bound = m_binders.find(node->name);
            const std::int32_t binder = bound != m_binders.end() && !bound->second.empty()
                                            ? static_cast<std::int32_t>(bound->second.back())
                                            : -1;
            m_out.nodes.push_back({SnapKind::Variable, nameIndex(node->name), label, binder, index + 1});
            break;
        }
        default: m_out.nodes.push_back({SnapKind::Free, nameIndex(node->name), label, -1, index + 1}); break;
        }
    }

    void leave(std::uint32_t index, NameId name) {
        SnapNode& n = m_out.nodes[index];
        // For an application at 0 with two leaves, the size is now 3, so its `end` is 3.
        n.end = static_cast<std::uint32_t>(m_out.nodes.size());
        if (n.kind == SnapKind::Abstraction) {
            auto& stack = m_binders[name];
            if (!stack.empty())
                stack.pop_back();
        }
    }

    TermGraph& m_graph;
    std::size_t m_maxNodes;
    std::int64_t m_countBudget;  // nodes the elided parts may still be counted with
    const DeclarationRoots* m_roots;
    TermSnapshot m_out;
    std::vector<Item> m_work;
    std::unordered_map<NameId, std::uint32_t> m_nameIndex;
    std::unordered_map<NameId, std::vector<std::uint32_t>> m_binders;
    std::int64_t m_leftOut = 0;
    std::uint32_t m_unknown = 0;
};

}  // namespace

// A null `root` gives a single free "?" node, and null `roots` leaves every label 0.
TermSnapshot snapshot(TermGraph& graph, const Node* root, std::size_t maxNodes, const DeclarationRoots* roots) {
    return Snapper(graph, maxNodes, roots).take(root);
}

}  // namespace qel::engine
