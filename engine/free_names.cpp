#include "engine/free_names.h"

#include <algorithm>

namespace qel::engine {

void FreeNames::add(const FreeNames& other) {
    for (NameId n : other.variables_) addVariable(n);
    for (NameId n : other.frees_) addFree(n);
}

void FreeNameCollector::collect(const Node* node, FreeNames& out) {
    ++question_;
    walk(node, out);
}

bool FreeNameCollector::walk(const Node* root, FreeNames& out) {
    bool lasting = true;
    std::vector<NameId> scope;  // binders above the node being looked at
    std::vector<Pending> stack;
    stack.push_back({root, 0});
    auto bound = [&scope](NameId name, std::size_t depth) {
        return std::find(scope.begin(), scope.begin() + static_cast<std::ptrdiff_t>(depth), name) !=
               scope.begin() + static_cast<std::ptrdiff_t>(depth);
    };
    while (!stack.empty()) {
        auto [n, depth] = stack.back();
        stack.pop_back();
        if (!n) continue;
        switch (n->kind) {
        case NodeKind::Variable:
            if (!bound(n->name, depth)) out.addVariable(n->name);
            break;
        case NodeKind::Free:
            out.addFree(n->name);
            break;
        case NodeKind::Abstraction:
            scope.resize(depth);
            scope.push_back(n->name);
            stack.push_back({n->left, depth + 1});
            break;
        case NodeKind::Combination:
            stack.push_back({n->right, depth});
            stack.push_back({n->left, depth});
            break;
        case NodeKind::Pointer: {
            const Remembered& inner = pointerNames(n->target);
            lasting = lasting && inner.lasting;
            for (NameId v : inner.names.variables())
                if (!bound(v, depth)) out.addVariable(v);
            for (NameId f : inner.names.frees()) out.addFree(f);
            break;
        }
        default:
            break;
        }
    }
    return lasting;
}

const FreeNameCollector::Remembered& FreeNameCollector::pointerNames(std::int32_t target) {
    Remembered& entry = byTarget_[target];
    if (entry.lasting || entry.question == question_) return entry;
    entry.question = question_;
    entry.names.clear();
    const Node* value = followValues_ ? graph_.valueOf(target) : nullptr;
    const Node* term = value ? value : graph_.lookup(target);
    // A number receives a value only as a combination's, and only while the
    // program has declarations.
    const bool settled = !followValues_ || value || !term || term->kind != NodeKind::Combination || graph_.declarationCount == 0;
    FreeNames names;
    const bool innerLasting = walk(term, names);
    Remembered& again = byTarget_[target];  // the walk may have added entries
    again.names = std::move(names);
    again.lasting = settled && innerLasting;
    return again;
}

}  // namespace qel::engine
