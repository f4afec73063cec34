// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step view's data: a term reduced one beta step at a time, leftmost
// outermost unless the user picks another redex, with what a picture and a
// text of each step mark.  Before a step: the redex, its abstraction, the
// occurrences the abstraction binds and the argument.  After it: where the
// result stands and the copies of the argument.  A step picked by hand is
// flagged, and noted when it was not the leftmost-outermost redex.  Back
// returns to the term before the last step.  Node numbers are positions in
// the snapshots (prefix order).
//
// Each step rewrites the whole term (engine/leftmost_rewriter.h); a term
// larger or deeper than the session takes is not stepped, and the history
// keeps at most a bounded number of bytes of terms (the oldest steps are
// forgotten first, and Back then ends there).

#include "engine/term_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::explorer {

using StepTerm = std::shared_ptr<const engine::TermSnapshot>;

struct RedexMarks {
    std::uint32_t redex = 0;  // the application
    std::uint32_t abstraction = 0;
    std::uint32_t argument = 0;
    std::vector<std::uint32_t> boundOccurrences;
};

struct StepRecord {
    std::uint64_t number = 0;  // 1 for the session's first step
    StepTerm before;
    RedexMarks marks;  // in `before`
    StepTerm after;
    std::uint32_t result = 0;           // where the contractum stands in `after`
    std::vector<std::uint32_t> copies;  // the roots of the argument's copies in `after`
    bool handChosen = false;
    bool leftmost = true;  // the redex was the leftmost-outermost one
};

struct StepLimits {
    std::size_t nodes = 200'000;    // a term larger than this is not stepped
    std::size_t depth = 4'000;      // nor one nested deeper
    std::size_t bytes = 64u << 20;  // of the terms the history keeps
};

class StepSession {
public:
    static constexpr const char* kNotLeftmostNote =
        "Chosen by hand: not the leftmost-outermost redex, so the steps from here may differ from the strategy's.";

    explicit StepSession(engine::TermSnapshot start, StepLimits limits = {});

    const engine::TermSnapshot& current() const { return *m_current; }
    StepTerm currentTerm() const { return m_current; }
    // The redexes of the current term, the leftmost-outermost first.
    const std::vector<std::uint32_t>& redexes() const { return m_redexes; }
    bool normalForm() const { return m_redexes.empty(); }
    // The marks of the redex at node `redex`; only the node itself when it
    // is no redex.
    RedexMarks marks(std::uint32_t redex) const;
    // The innermost redex around node `node` of the current term (what a
    // click there picks), if any.
    std::optional<std::uint32_t> redexAround(std::uint32_t node) const;
    // Why the current term cannot be stepped (too large, too deep); empty
    // when it can.
    std::string cannotStep() const;

    // The leftmost-outermost step; false at the normal form or when the
    // term cannot be stepped.
    bool step();
    // Up to `count` steps (Step 10, Run to end with a bound); returns how
    // many were taken.
    std::uint64_t steps(std::uint64_t count);
    // The step of the redex at `redex`, picked by hand; false when it is no
    // redex or the term cannot be stepped.
    bool choose(std::uint32_t redex);
    // Undoes the last step kept; false when there is none.
    bool back();

    const std::vector<StepRecord>& history() const { return m_history; }
    std::uint64_t stepsTaken() const { return m_taken; }

private:
    bool contractAt(std::uint32_t redex, bool handChosen);
    void setCurrent(StepTerm term);
    void forgetOldest();

    StepLimits m_limits;
    StepTerm m_current;
    std::vector<std::uint32_t> m_redexes;
    std::size_t m_depth = 0;
    std::vector<StepRecord> m_history;
    std::size_t m_historyBytes = 0;
    std::uint64_t m_taken = 0;
};

}  // namespace qel::explorer
