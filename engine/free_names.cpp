// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/free_names.h"

namespace qel::engine {

void FreeNameCollector::collect(const Node* node, FreeNames& out) {
    // A new number starts a new question. Remembered answers that are not lasting count only
    // within the question that found them, so each public entry point that walks must advance it
    // first.
    ++m_question;
    walk(node, out, true);
}

void FreeNameCollector::collectVariables(Node* node, FreeNames& out) {
    ++m_question;
    // Gathered apart from `out`, which may already hold names; the test below must see only what
    // this node contributes.
    FreeNames names;
    const bool lasting = walk(node, names, true, true);
    // The mark lets later walks skip the node, so it is set only when no pointer below can change
    // the answer, and only on working nodes.
    if (lasting && names.noVariables() && node && m_graph.isWorking(node) &&
        (node->kind == NodeKind::Abstraction || node->kind == NodeKind::Combination))
        node->mark = kLeavesNoVariableFree;
    for (NameId v : names.variables())
        out.addVariable(v);
}

bool FreeNameCollector::leavesFreeLoaded(const Node* node, NameId name) {
    ++m_question;
    if (node->kind == NodeKind::Abstraction || node->kind == NodeKind::Combination)
        return loadedNames(node).names.hasVariable(name);  // what the walk would gather, without a copy
    FreeNames names;
    walk(node, names, true);
    return names.hasVariable(name);
}

const FreeNames& FreeNameCollector::pointerTargetNames(std::int32_t target) { return pointerNames(target).names; }

FreeNameCollector::Remembered& FreeNameCollector::slot(std::vector<std::int32_t>& index, std::int32_t number) {
    if (index.empty())
        index.assign(static_cast<std::size_t>(m_graph.addressCount()) + 1, 0);
    // The index holds positions counted from 1, with 0 for no entry yet: the first entry is stored
    // as 1 and found at element 0.
    std::int32_t& at = index[static_cast<std::size_t>(number)];
    if (at == 0) {
        m_remembered.emplace_back();
        at = static_cast<std::int32_t>(m_remembered.size());
    }
    return m_remembered[static_cast<std::size_t>(at - 1)];
}

bool FreeNameCollector::walk(const Node* root, FreeNames& out, bool rememberLoaded, bool trustMarks) {
    bool lasting = true;
    // Walks nest through loadedNames() and pointerNames() and share both stacks. Each one stops at
    // its own base and leaves the entries of the outer walk alone.
    const std::size_t base = m_pending.size();
    const std::uint32_t scopeBase = static_cast<std::uint32_t>(m_scope.size());
    m_pending.push_back({root, scopeBase});
    // Only binders of this walk count, the first `depth` on the scope stack. Binders of an outer
    // walk are ignored, so the result can be remembered and reused under other binders; addInner()
    // applies the outer ones afterwards.
    auto bound = [this, scopeBase](NameId name, std::uint32_t depth) {
        for (std::uint32_t i = scopeBase; i < depth; ++i)
            if (m_scope[i] == name)
                return true;
        return false;
    };
    auto addInner = [&](const Remembered& inner, std::uint32_t depth) {
        lasting = lasting && inner.lasting;
        for (NameId v : inner.names.variables())
            if (!bound(v, depth))
                out.addVariable(v);
        for (NameId f : inner.names.frees())
            out.addFree(f);
    };
    while (m_pending.size() > base) {
        auto [n, depth] = m_pending.back();
        m_pending.pop_back();
        if (!n)
            continue;
        switch (n->kind) {
        case NodeKind::Variable:
            if (!bound(n->name, depth))
                out.addVariable(n->name);
            break;
        case NodeKind::Free: out.addFree(n->name); break;
        case NodeKind::Abstraction:
        case NodeKind::Combination:
            // A marked node adds no variables, but its free names are skipped too. That suits
            // collectVariables(), which passes on variables alone.
            if (trustMarks && n->mark == kLeavesNoVariableFree && m_graph.isWorking(n))
                break;
            // loadedNames() walks with this switched off; otherwise its root would lead straight
            // back to itself.
            if (rememberLoaded && m_graph.isRegistered(n)) {
                const Remembered& inner = loadedNames(n);  // may use the shared stacks above `m_pending`'s top
                addInner(inner, depth);
                break;
            }
            if (n->kind == NodeKind::Combination) {
                // The left side is popped first, and its abstractions only change the scope from
                // `depth` up, so the binders the right side needs are intact. In a combination of
                // an abstraction over y with a plain y, the right y is looked up at the outer
                // depth and stays unbound.
                m_pending.push_back({n->right, depth});
                m_pending.push_back({n->left, depth});
                break;
            }
            // Drops binders left by a finished sibling before this one takes their place.
            m_scope.resize(depth);
            m_scope.push_back(n->name);
            m_pending.push_back({n->left, depth + 1});
            break;
        case NodeKind::Pointer: addInner(pointerNames(n->target), depth); break;
        case NodeKind::Share: m_pending.push_back({n->left, depth}); break;
        default: break;
        }
    }
    m_scope.resize(scopeBase);
    return lasting;
}

// A loaded subterm never changes; only the pointers in it can give another
// answer later.
const FreeNameCollector::Remembered& FreeNameCollector::loadedNames(const Node* node) {
    Remembered* entry = &slot(m_byNode, node->number);
    if (entry->lasting || entry->question == m_question)
        return *entry;
    // Set before the walk, so that a pointer leading back here finds the question already asked
    // and returns instead of recursing without end. The entry is not lasting at that point, so
    // answers built on it are not kept for good either.
    entry->question = m_question;
    FreeNames names;
    const std::size_t scopeSize = m_scope.size();
    const bool lasting = walk(node, names, false);
    m_scope.resize(scopeSize);
    entry = &slot(m_byNode, node->number);  // the walk may have added entries
    entry->names = std::move(names);
    entry->lasting = lasting;
    return *entry;
}

const FreeNameCollector::Remembered& FreeNameCollector::pointerNames(std::int32_t target) {
    Remembered* entry = &slot(m_byTarget, target);
    if (entry->lasting || entry->question == m_question)
        return *entry;
    entry->question = m_question;
    // When values are followed, a number's value stands in for its term.
    const Node* value = m_followValues ? m_graph.valueOf(target) : nullptr;
    const Node* term = value ? value : m_graph.lookup(target);
    // A number receives a value only as a combination's, and only while the
    // program has declarations.
    const bool settled =
        !m_followValues || value || !term || term->kind != NodeKind::Combination || m_graph.declarationCount == 0;
    FreeNames names;
    const std::size_t scopeSize = m_scope.size();
    const bool innerLasting = walk(term, names, true);
    m_scope.resize(scopeSize);
    // Looked up again because the walk may have added entries, as in loadedNames().
    entry = &slot(m_byTarget, target);
    entry->names = std::move(names);
    entry->lasting = settled && innerLasting;
    return *entry;
}

}  // namespace qel::engine
