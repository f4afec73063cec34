// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reuse of evaluated values while the declarations are normalised one after
// another.  A declaration that names an earlier one reaches it through a
// pointer whose target has a value, and evaluating a copy of that value
// repeats, step for step, what the earlier declaration's normalisation did
// with it.  The first such evaluation of each value is kept: its result (the
// declaration's normal form, where that is the same term) and what it
// counted.  Later ones give a copy of the result and add the counts, without
// walking the term again.
//
// An evaluation is kept only when it is the same wherever it is repeated: it
// wrote nothing to the value table, read no empty slot that a later write may
// fill, reached no limit and holds no Share.  It is repeated only where the
// walk it stands for would reach no limit either: the step limit lies beyond
// its steps, the depth limit beyond as many levels (a walk enters at most one
// level a step), and an object budget that can trip lies no nearer than when
// the evaluation was kept.  Otherwise the value is evaluated as usual.

#include "engine/reduction.h"
#include "engine/term_graph.h"

#include <cstdint>
#include <deque>
#include <unordered_map>

namespace qel::engine {

class NormalFormReuse final : public ValueEvaluation {
public:
    // Answers the reducer's evaluations of values while it lives.
    NormalFormReuse(TermGraph& graph, Reducer& reducer);
    ~NormalFormReuse() override;
    NormalFormReuse(const NormalFormReuse&) = delete;
    NormalFormReuse& operator=(const NormalFormReuse&) = delete;

    Node* evaluateValue(Reducer& reducer, std::int32_t target, Node* value) override;

    // How many evaluations were answered from a kept one.
    std::uint64_t reuses() const { return m_reuses; }

private:
    // What evaluating a copy of one value did.
    struct Evaluation {
        const Node* result;         // a copy of its result, kept in `m_kept`
        std::uint32_t resultNodes;  // the working nodes a copy of `result` counts
        std::uint64_t steps, reductions;
        bool changed;                 // it replaced a variable
        std::uint32_t objectsBefore;  // the object count it started from
        std::uint32_t objectsAfter;   // and ended at
        std::uint32_t objectsPeak;    // the highest it reached
    };
    Node* evaluateAndKeep(std::int32_t target, Node* value);
    bool worthKeeping(std::int32_t target, std::uint32_t objectsBefore) const;
    bool repeatable(const Evaluation& e) const;
    Node* repeat(const Evaluation& e);
    // `term` or a copy of it to keep for good, as the value of `target`
    // evaluated; nullptr when it holds a Share.
    const Node* keep(std::int32_t target, const Node* term);

    TermGraph& m_graph;
    Reducer& m_reducer;
    std::unordered_map<std::int32_t, Evaluation> m_known;  // by the pointer target whose value it evaluated
    std::deque<Node> m_kept;
    std::unordered_map<std::int32_t, const DeclarationEntry*> m_declarations;  // by the number of their term
    std::uint64_t m_reuses = 0;
};

}  // namespace qel::engine
