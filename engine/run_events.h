// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a listener may learn while a run reduces: the start and end of every
// pass of the driver and every beta reduction.  The terms handed over are
// live nodes of the run's graph, valid only during the call; a listener that
// keeps one takes a snapshot (engine/term_snapshot.h).  Every event does
// nothing by default.  With no listener the reduction pays one predictable
// branch per beta reduction and nothing else.

#include "engine/term_graph.h"

#include <cstdint>

namespace qel::engine {

// A counter's value as a listener sees it: 32-bit counters count on as
// unsigned values, as the step limit compares them.
template <typename Counter>
constexpr std::int64_t counted(Counter value) {
    if constexpr (sizeof(Counter) <= 4)
        return static_cast<std::int64_t>(static_cast<std::uint32_t>(value));
    else
        return static_cast<std::int64_t>(value);
}

// Counters as they stand at a pass's start or end.
struct PassMark {
    std::int32_t pass = 0;  // 1 for the driver's first pass
    std::int64_t steps = 0;
    std::int64_t reductions = 0;
    std::int64_t objects = 0;
    // At a pass's end: whether it changed the term, by a beta reduction (the
    // driver then runs another pass).
    bool replaced = false;
};

// One beta reduction: the step that performs it and its running number.
struct ReductionMark {
    std::int32_t pass = 0;
    std::int64_t step = 0;
    std::int64_t reduction = 0;
};

class ReductionEvents {
public:
    virtual ~ReductionEvents() = default;
    // `term` is the whole term the pass starts on.
    virtual void passStarted(const PassMark&, TermGraph&, const Node* /*term*/) {}
    // `term` is the whole term after the pass: the provisional result.
    virtual void passEnded(const PassMark&, TermGraph&, const Node* /*term*/) {}
    // Before the substitution: the abstraction and the argument it receives.
    virtual void reductionStarted(const ReductionMark&, TermGraph&, const Node* /*abstraction*/,
                                  const Node* /*argument*/) {}
    // After it: the term that takes the redex's place.
    virtual void reductionEnded(const ReductionMark&, TermGraph&, const Node* /*result*/) {}
};

}  // namespace qel::engine
