// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/retranslation.h"

#include "engine/marking.h"
#include "engine/normal_form_reuse.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qel::engine {

namespace {

// Where a variable occurrence is bound: how many binders lie between it and
// the innermost one of its name on the path from the comparison's start, or
// kUnbound when none of them binds it.
constexpr std::size_t kUnbound = static_cast<std::size_t>(-1);

std::size_t bindingPlace(const std::vector<NameId>& binders, std::size_t depth, NameId name) {
    for (std::size_t i = depth; i > 0; --i)
        if (binders[i - 1] == name)
            return depth - i;
    return kUnbound;
}

}  // namespace

bool equals(const TermGraph& graph, const Node* node, const Node* other) {
    struct Pair {
        const Node* a;
        const Node* b;
        std::size_t depth;  // abstractions paired above this pair
    };
    std::vector<Pair> stack;
    std::vector<NameId> bindersA, bindersB;  // the paired abstractions' names, outermost first
    stack.push_back({node, other, 0});
    while (!stack.empty()) {
        auto [a, b, depth] = stack.back();
        stack.pop_back();
        if (!a || !b)
            return false;
        switch (a->kind) {
        case NodeKind::Abstraction:
            // A pointer answers for its target; bound names are not compared.
            if (!graph.isAbstraction(b))
                return false;
            b = graph.resolve(b);
            bindersA.resize(depth);
            bindersB.resize(depth);
            bindersA.push_back(a->name);
            bindersB.push_back(b->name);
            stack.push_back({a->left, b->left, depth + 1});
            break;
        case NodeKind::Combination:
            if (b->kind != NodeKind::Combination)
                return false;
            stack.push_back({a->left, b->left, depth});
            stack.push_back({a->right, b->right, depth});
            break;
        case NodeKind::Variable:
            // Compared with the other node's own name (a pointer's is its
            // digits), and bound alike: by paired abstractions or by none.
            if (!graph.isVariable(b) || a->name != b->name)
                return false;
            if (bindingPlace(bindersA, depth, a->name) != bindingPlace(bindersB, depth, b->name))
                return false;
            break;
        case NodeKind::Free:
            if (b->kind != NodeKind::Free || a->name != b->name)
                return false;
            break;
        default:  // Base and Pointer never equal anything
            return false;
        }
    }
    return true;
}

bool markDeclaration(TermGraph& graph, Node* root, const DeclarationEntry& entry) {
    const Node* model = entry.normalForm ? entry.normalForm : entry.term;
    bool matched = false;
    const bool stoppedBefore = graph.stopRequested();
    std::uint32_t visited = 0;
    std::vector<Node*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        // A stop requested during the walk ends it.
        if (++visited % 1024 == 0 && !stoppedBefore && graph.stopRequested())
            break;
        Node* n = stack.back();
        stack.pop_back();
        switch (n->kind) {
        case NodeKind::Abstraction:
            // An abstraction keeps a label it already has; the walk goes on below it.
            if (n->label == 0 && equals(graph, n, model)) {
                n->label = entry.name;
                matched = true;
            } else {
                stack.push_back(n->left);
            }
            break;
        case NodeKind::Combination:
            if (equals(graph, n, model)) {
                n->label = entry.name;
                matched = true;
            } else {
                stack.push_back(n->right);
                stack.push_back(n->left);
            }
            break;
        case NodeKind::Variable:
        case NodeKind::Free:
        case NodeKind::Pointer:
            if (equals(graph, n, model)) {
                n->label = entry.name;
                matched = true;
            }
            break;
        default: break;
        }
    }
    return matched;
}

namespace {

// The size of the term each pass leaves, as TermGraph::size counts it.
// Where the pass memo tells what the next pass does with a working root (it
// changes nothing but the last child of the root's `pass.end`, if any), only
// that child is measured again.  Each measure also finds the size of the
// child that the root's new note names, so that no part is measured twice.
class PassSizes {
public:
    explicit PassSizes(TermGraph& graph) : m_graph(graph) {}

    std::int64_t of(const Node* term) {
        if (!kFastPaths)
            return m_graph.size(term);
        const Node* child = notedChild(term);
        std::int64_t childSize = -1;
        std::int64_t size = -1;
        if (term == m_root && !m_end) {
            size = m_rest;
        } else if (term == m_root) {
            const std::int64_t changed = measure(lastChild(m_end), child, childSize);
            size = changed < 0 ? -1 : m_rest + changed;
        } else if (child && term->pass.endDepth >= kDeep) {
            size = measure(term, child, childSize);
        } else {
            size = m_graph.size(term);  // too little above the child to be worth measuring apart
        }
        if (size < 0 || size >= kLargest) {
            m_root = nullptr;
            return m_graph.size(term);
        }
        remember(term, size, childSize);
        return size;
    }

private:
    // Sizes stay far below the ceiling at which TermGraph::size saturates.
    static constexpr std::int64_t kLargest = std::int64_t{1} << 60;
    // The levels above a noted child from which on it is measured apart.
    static constexpr std::uint32_t kDeep = 32;

    static const Node* lastChild(const Node* end) {
        return end->kind == NodeKind::Abstraction ? end->left : end->right;
    }
    static bool walked(const Node* n) { return n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination; }
    bool noted(const Node* term) const {
        return m_graph.isWorking(term) && walked(term) && term->pass.steps != 0 &&
               (!term->pass.end || walked(term->pass.end));
    }
    const Node* notedChild(const Node* term) const {
        return noted(term) && term->pass.end ? lastChild(term->pass.end) : nullptr;
    }

    void remember(const Node* term, std::int64_t size, std::int64_t childSize) {
        m_root = nullptr;
        if (!noted(term) || (term->pass.end && childSize < 0))
            return;
        m_end = term->pass.end;
        m_rest = m_end ? size - childSize : size;
        m_root = term;
    }

    // The size of `term`, and in `partSize` that of `part` where the walk
    // meets it; -1 for a size that reaches kLargest.
    std::int64_t measure(const Node* term, const Node* part, std::int64_t& partSize) {
        std::vector<Item>& stack = m_stack;
        stack.assign(1, Item{term, -1});
        std::int64_t total = 0;
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const Node* n = item.node;
            if (item.partStart >= 0) {
                partSize = total - item.partStart;
                continue;
            }
            if (!n)
                continue;
            if (n == part && partSize < 0)
                stack.push_back({nullptr, total});  // reached once the part is measured
            if (n->kind == NodeKind::Share) {
                stack.push_back({n->left, -1});
                continue;
            }
            total += n->kind == NodeKind::Pointer ? m_graph.size(n) : 1;
            if (total >= kLargest)
                return -1;
            if (n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination)
                stack.push_back({n->left, -1});
            if (n->kind == NodeKind::Combination)
                stack.push_back({n->right, -1});
        }
        return total;
    }

    TermGraph& m_graph;
    const Node* m_root = nullptr;  // the term measured last, when its next pass is noted
    const Node* m_end = nullptr;   // the `pass.end` of its note
    std::int64_t m_rest = 0;       // its size but that of the last child of `m_end`
    struct Item {
        const Node* node;
        std::int64_t partStart;  // at the end of `part`: the total before it; else -1
    };
    std::vector<Item> m_stack;
};

// Normal-order passes over one declaration while each pass makes it smaller;
// the first pass is compared with one less than the starting size.  Returns
// false when the step limit cut the passes short.
bool normalise(TermGraph& graph, Reducer& reducer, DeclarationEntry& entry) {
    PassSizes sizes(graph);
    reducer.changed = 1;
    entry.normalForm = entry.term;
    std::int64_t p = sizes.of(entry.normalForm) - 1;
    std::int64_t q;
    do {
        q = p;
        reducer.changed = 0;
        entry.normalForm = reducer.evalNormal(entry.normalForm, nullptr);
        p = sizes.of(entry.normalForm);
    } while (p < q);
    entry.normalForm = reducer.withoutShares(entry.normalForm);
    return !reducer.limitReached();
}

}  // namespace

const DeclarationEntry* normaliseDeclarations(TermGraph& graph, Reducer& reducer) {
    const DeclarationEntry* firstCut = nullptr;
    for (DeclarationEntry& entry : graph.declarations)
        if (!normalise(graph, reducer, entry) && !firstCut)
            firstCut = &entry;
    return firstCut;
}

void retranslate(TermGraph& graph, Reducer& reducer, Node* result, RetranslationMode mode, bool showRenaming,
                 TextSink& sink) {
    sink.formatted("Retranslating...\n");
    const DeclarationEntry* firstCut = nullptr;
    if (mode == RetranslationMode::Deep) {
        // Declarations that name earlier ones reuse what those left.
        std::optional<NormalFormReuse> reuse;
        if (kFastPaths)
            reuse.emplace(graph, reducer);
        firstCut = normaliseDeclarations(graph, reducer);
    }
    // A stop asked for while marking ends the marking; one that came before
    // (the object budget spent while normalising) leaves it to finish.
    const bool stoppedBefore = graph.stopRequested();
    markAllDeclarations(graph, result, [&] { return !stoppedBefore && graph.stopRequested(); });
    const bool cut = print(graph, result, showRenaming, sink);
    sink.formatted("\n");
    if (cut)
        sink.formatted(kTooLargeNote);
    if (firstCut) {
        sink.formatted(kCutShortNoteStart + std::string(graph.names.text(firstCut->name)) + kCutShortNoteEnd);
    }
}

}  // namespace qel::engine
