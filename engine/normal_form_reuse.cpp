// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/normal_form_reuse.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qel::engine {

namespace {

bool holdsShare(const TermGraph& graph, const Node* term) {
    std::vector<const Node*> stack{term};
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (!n || graph.isRegistered(n))
            continue;
        if (n->kind == NodeKind::Share)
            return true;
        if (n->kind == NodeKind::Combination)
            stack.push_back(n->right);
        if (n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination)
            stack.push_back(n->left);
    }
    return false;
}

// Node for node the same term: the same kinds, names, numbers, labels and
// marks, and the same registered nodes.
bool sameTerm(const TermGraph& graph, const Node* a, const Node* b) {
    std::vector<std::pair<const Node*, const Node*>> stack{{a, b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x == y)
            continue;
        if (!x || !y || graph.isRegistered(x) || graph.isRegistered(y) || x->kind != y->kind ||
            x->kind == NodeKind::Share || x->name != y->name || x->number != y->number || x->label != y->label ||
            x->mark != y->mark)
            return false;
        if (x->kind == NodeKind::Combination)
            stack.emplace_back(x->right, y->right);
        if (x->kind == NodeKind::Abstraction || x->kind == NodeKind::Combination)
            stack.emplace_back(x->left, y->left);
    }
    return true;
}

}  // namespace

NormalFormReuse::NormalFormReuse(TermGraph& graph, Reducer& reducer) : m_graph(graph), m_reducer(reducer) {
    m_reducer.valueEvaluation = this;
    for (const DeclarationEntry& entry : graph.declarations)
        if (entry.term)
            m_declarations.emplace(entry.term->number, &entry);
}

NormalFormReuse::~NormalFormReuse() { m_reducer.valueEvaluation = nullptr; }

Node* NormalFormReuse::evaluateValue(Reducer& reducer, std::int32_t target, Node* value) {
    // Only a walk into an abstraction or a combination is worth keeping; the
    // trace shows every step.
    if (reducer.debugPrint || (value->kind != NodeKind::Abstraction && value->kind != NodeKind::Combination))
        return nullptr;
    auto known = m_known.find(target);
    if (known != m_known.end() && repeatable(known->second))
        return repeat(known->second);
    return evaluateAndKeep(target, value);
}

// The plain evaluation of a copy of the value, watched.  What it counts is
// measured from its start; the flag of replaced variables and the highest
// object count are the run's own again afterwards, raised by what it did.
Node* NormalFormReuse::evaluateAndKeep(std::int32_t target, Node* value) {
    const TermGraph::ValueTableUse tableBefore = m_graph.valueTableUse;
    const std::uint64_t steps = m_reducer.stepCount.load(std::memory_order_relaxed);
    const std::uint64_t reductions = m_reducer.reductionCount;
    const std::int32_t changed = m_reducer.changed;
    const auto objects = static_cast<std::uint32_t>(m_graph.objectCount);
    const std::uint32_t peak = m_graph.statistics.peakObjects;
    m_reducer.changed = 0;
    m_graph.statistics.peakObjects = objects;

    Node* result = m_reducer.evalNormal(m_graph.copy(value), nullptr);

    const bool replaced = m_reducer.changed != 0;
    const std::uint32_t peakHere = m_graph.statistics.peakObjects;
    m_reducer.changed = changed | (replaced ? 1 : 0);
    m_graph.statistics.peakObjects = std::max(peak, peakHere);
    const TermGraph::ValueTableUse& tableAfter = m_graph.valueTableUse;
    const bool sameAnywhere = tableAfter.writes == tableBefore.writes &&
                              tableAfter.emptyReads == tableBefore.emptyReads && !m_reducer.limitReached();
    if (!sameAnywhere || !worthKeeping(target, objects) || holdsShare(m_graph, value))
        return result;
    if (const Node* kept = keep(target, result))
        m_known.insert_or_assign(target, Evaluation{kept, m_graph.workingNodeCount(kept),
                                                    m_reducer.stepCount.load(std::memory_order_relaxed) - steps,
                                                    m_reducer.reductionCount - reductions, replaced, objects,
                                                    static_cast<std::uint32_t>(m_graph.objectCount), peakHere});
    return result;
}

// A value is kept once; under a budget that can trip, an evaluation that
// started from a higher object count takes the place of the one kept, since
// it may be repeated wherever that one may and nearer to the budget.
bool NormalFormReuse::worthKeeping(std::int32_t target, std::uint32_t objectsBefore) const {
    auto known = m_known.find(target);
    return known == m_known.end() || (m_graph.countsEveryObject() && known->second.objectsBefore < objectsBefore);
}

bool NormalFormReuse::repeatable(const Evaluation& e) const {
    if (m_reducer.debugPrint || m_reducer.stepsLeft() <= e.steps || m_reducer.levelsLeft() < e.steps)
        return false;
    // Where the budget can trip, the walk is repeated as near to it as when
    // it was measured at most: the fast paths count the nodes they skip only
    // where those could trip it, so the measured peak may lie below the
    // walk's own.
    return !m_graph.countsEveryObject() || static_cast<std::uint32_t>(m_graph.objectCount) <= e.objectsBefore;
}

Node* NormalFormReuse::repeat(const Evaluation& e) {
    ++m_reuses;
    m_reducer.stepCount.store(m_reducer.stepCount.load(std::memory_order_relaxed) + e.steps, std::memory_order_relaxed);
    m_reducer.reductionCount += e.reductions;
    if (e.changed)
        m_reducer.changed = 1;
    // The copy counts its nodes from below the count it ends at, so that it
    // trips nothing; the count then moves as the walk moved it.
    const auto objects = static_cast<std::uint32_t>(m_graph.objectCount);
    m_graph.uncountObjects(e.resultNodes);
    Node* result = m_graph.copy(const_cast<Node*>(e.result));
    m_graph.objectCount = static_cast<std::int32_t>(objects + (e.objectsAfter - e.objectsBefore));
    m_graph.statistics.peakObjects =
        std::max(m_graph.statistics.peakObjects, objects + (e.objectsPeak - e.objectsBefore));
    return result;
}

const Node* NormalFormReuse::keep(std::int32_t target, const Node* term) {
    if (!term || m_graph.isRegistered(term))
        return term;
    if (holdsShare(m_graph, term))
        return nullptr;
    // The declaration that the pointer names, normalised, often ends where
    // this walk ended: its normal form stands for the result then.  One
    // still being normalised has none yet.
    auto declaration = m_declarations.find(target);
    if (declaration != m_declarations.end()) {
        const Node* normalForm = declaration->second->normalForm;
        if (normalForm && normalForm != declaration->second->term && sameTerm(m_graph, normalForm, term))
            return normalForm;
    }
    auto clone = [this](const Node* from) {
        Node& made = m_kept.emplace_back(*from);
        made.pass.end = nullptr;
        made.pass.steps = 0;
        return &made;
    };
    Node* root = clone(term);
    std::vector<Node*> stack{root};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->kind == NodeKind::Combination && m_graph.isWorking(n->right)) {
            n->right = clone(n->right);
            stack.push_back(n->right);
        }
        if ((n->kind == NodeKind::Abstraction || n->kind == NodeKind::Combination) && n->left &&
            m_graph.isWorking(n->left)) {
            n->left = clone(n->left);
            stack.push_back(n->left);
        }
    }
    return root;
}

}  // namespace qel::engine
