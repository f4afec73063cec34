#include "engine/free_names.h"

namespace qel::engine {

void FreeNameCollector::collect(const Node* node, FreeNames& out) {
    ++question_;
    walk(node, out, true);
}

void FreeNameCollector::collectVariables(Node* node, FreeNames& out) {
    ++question_;
    FreeNames names;
    const bool lasting = walk(node, names, true, true);
    if (lasting && names.noVariables() && node && graph_.isWorking(node) &&
        (node->kind == NodeKind::Abstraction || node->kind == NodeKind::Combination))
        node->mark = kLeavesNoVariableFree;
    for (NameId v : names.variables()) out.addVariable(v);
}

bool FreeNameCollector::leavesFreeLoaded(const Node* node, NameId name) {
    ++question_;
    FreeNames names;
    walk(node, names, true);
    return names.hasVariable(name);
}

const FreeNames& FreeNameCollector::pointerTargetNames(std::int32_t target) { return pointerNames(target).names; }

FreeNameCollector::Remembered& FreeNameCollector::slot(std::vector<std::int32_t>& index, std::int32_t number) {
    if (index.empty()) index.assign(static_cast<std::size_t>(graph_.addressCount()) + 1, 0);
    std::int32_t& at = index[static_cast<std::size_t>(number)];
    if (at == 0) {
        remembered_.emplace_back();
        at = static_cast<std::int32_t>(remembered_.size());
    }
    return remembered_[static_cast<std::size_t>(at - 1)];
}

bool FreeNameCollector::walk(const Node* root, FreeNames& out, bool rememberLoaded, bool trustMarks) {
    bool lasting = true;
    const std::size_t base = pending_.size();
    const std::uint32_t scopeBase = static_cast<std::uint32_t>(scope_.size());
    pending_.push_back({root, scopeBase});
    auto bound = [this, scopeBase](NameId name, std::uint32_t depth) {
        for (std::uint32_t i = scopeBase; i < depth; ++i)
            if (scope_[i] == name) return true;
        return false;
    };
    auto addInner = [&](const Remembered& inner, std::uint32_t depth) {
        lasting = lasting && inner.lasting;
        for (NameId v : inner.names.variables())
            if (!bound(v, depth)) out.addVariable(v);
        for (NameId f : inner.names.frees()) out.addFree(f);
    };
    while (pending_.size() > base) {
        auto [n, depth] = pending_.back();
        pending_.pop_back();
        if (!n) continue;
        switch (n->kind) {
        case NodeKind::Variable:
            if (!bound(n->name, depth)) out.addVariable(n->name);
            break;
        case NodeKind::Free:
            out.addFree(n->name);
            break;
        case NodeKind::Abstraction:
        case NodeKind::Combination:
            if (trustMarks && n->mark == kLeavesNoVariableFree && graph_.isWorking(n)) break;
            if (rememberLoaded && graph_.isRegistered(n)) {
                const Remembered& inner = loadedNames(n);  // may use the shared stacks above `pending_`'s top
                addInner(inner, depth);
                break;
            }
            if (n->kind == NodeKind::Combination) {
                pending_.push_back({n->right, depth});
                pending_.push_back({n->left, depth});
                break;
            }
            scope_.resize(depth);
            scope_.push_back(n->name);
            pending_.push_back({n->left, depth + 1});
            break;
        case NodeKind::Pointer:
            addInner(pointerNames(n->target), depth);
            break;
        default:
            break;
        }
    }
    scope_.resize(scopeBase);
    return lasting;
}

// A loaded subterm never changes; only the pointers in it can give another
// answer later.
const FreeNameCollector::Remembered& FreeNameCollector::loadedNames(const Node* node) {
    Remembered* entry = &slot(byNode_, node->number);
    if (entry->lasting || entry->question == question_) return *entry;
    entry->question = question_;
    FreeNames names;
    const std::size_t scopeSize = scope_.size();
    const bool lasting = walk(node, names, false);
    scope_.resize(scopeSize);
    entry = &slot(byNode_, node->number);  // the walk may have added entries
    entry->names = std::move(names);
    entry->lasting = lasting;
    return *entry;
}

const FreeNameCollector::Remembered& FreeNameCollector::pointerNames(std::int32_t target) {
    Remembered* entry = &slot(byTarget_, target);
    if (entry->lasting || entry->question == question_) return *entry;
    entry->question = question_;
    const Node* value = followValues_ ? graph_.valueOf(target) : nullptr;
    const Node* term = value ? value : graph_.lookup(target);
    // A number receives a value only as a combination's, and only while the
    // program has declarations.
    const bool settled = !followValues_ || value || !term || term->kind != NodeKind::Combination ||
                         graph_.declarationCount == 0;
    FreeNames names;
    const std::size_t scopeSize = scope_.size();
    const bool innerLasting = walk(term, names, true);
    scope_.resize(scopeSize);
    entry = &slot(byTarget_, target);
    entry->names = std::move(names);
    entry->lasting = settled && innerLasting;
    return *entry;
}

}  // namespace qel::engine
