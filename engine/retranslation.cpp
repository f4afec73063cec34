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

// Normal-order passes over one declaration while each pass makes it smaller;
// the first pass is compared with one less than the starting size.  Returns
// false when the step limit cut the passes short.
bool normalise(TermGraph& graph, Reducer& reducer, DeclarationEntry& entry) {
    reducer.changed = 1;
    entry.normalForm = entry.term;
    std::int64_t p = graph.size(entry.normalForm) - 1;
    std::int64_t q;
    do {
        q = p;
        reducer.changed = 0;
        entry.normalForm = reducer.evalNormal(entry.normalForm, nullptr);
        p = graph.size(entry.normalForm);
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
