#include "engine/retranslation.h"

#include "engine/marking.h"

#include <utility>
#include <vector>

namespace qel::engine {

bool equals(const TermGraph& graph, const Node* node, const Node* other) {
    std::vector<std::pair<const Node*, const Node*>> stack;
    stack.emplace_back(node, other);
    while (!stack.empty()) {
        auto [a, b] = stack.back();
        stack.pop_back();
        if (!a || !b) return false;
        switch (a->kind) {
        case NodeKind::Abstraction:
            // A pointer answers for its target; bound names are not compared.
            if (!graph.isAbstraction(b)) return false;
            b = graph.resolve(b);
            stack.emplace_back(a->left, b->left);
            break;
        case NodeKind::Combination:
            if (b->kind != NodeKind::Combination) return false;
            stack.emplace_back(a->left, b->left);
            stack.emplace_back(a->right, b->right);
            break;
        case NodeKind::Variable:
            // Compared with the other node's own name: a pointer's is its digits.
            if (!graph.isVariable(b) || a->name != b->name) return false;
            break;
        case NodeKind::Free:
            if (b->kind != NodeKind::Free || a->name != b->name) return false;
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
    std::vector<Node*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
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
        default:
            break;
        }
    }
    return matched;
}

namespace {

// Normal-order passes over one declaration while each pass makes it smaller;
// the first pass is compared with one less than the starting size.
void normalise(TermGraph& graph, Reducer& reducer, DeclarationEntry& entry) {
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
}

}  // namespace

void retranslate(TermGraph& graph, Reducer& reducer, Node* result, RetranslationMode mode, bool showRenaming,
                 TextSink& sink) {
    sink.formatted("Retranslating...\n");
    if (mode == RetranslationMode::Deep)
        for (DeclarationEntry& entry : graph.declarations) normalise(graph, reducer, entry);
    // A stop asked for while marking ends the run without the retranslated
    // line; one that came before (the object budget spent while normalising)
    // leaves the marking to finish as it always has.
    const bool stoppedBefore = graph.stopRequested();
    if (!markAllDeclarations(graph, result, [&] { return !stoppedBefore && graph.stopRequested(); })) return;
    print(graph, result, showRenaming, sink);
    sink.formatted("\n");
}

}  // namespace qel::engine
