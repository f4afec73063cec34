// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Records a run for the explorer: the program and its declarations, every
// pass of the driver with the whole term after it, and every beta reduction
// with its abstraction, argument and result.  What it keeps is bounded by
// the number of reductions, the bytes of all snapshots and the nodes of one
// term; past a bound it goes on counting passes and says where and why it
// stopped keeping terms.  Filled on the run's thread, read from any other.

#include "engine/run_host.h"
#include "engine/run_options.h"
#include "engine/term_snapshot.h"
#include "explorer/model/term_text.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qel::explorer {

struct RecordLimits {
    std::size_t reductions = 20000;    // reductions kept with their terms
    std::size_t bytes = 96u << 20;     // all snapshots together
    std::size_t nodesPerTerm = 20000;  // one term; beyond, its lower parts are elided
};

using TermPtr = std::shared_ptr<const TermSnapshot>;

struct ReductionRecord {
    engine::ReductionMark mark;
    TermPtr abstraction, argument, result;
};

struct PassRecord {
    engine::PassMark start, end;
    bool ended = false;
    // Nodes of the term after the pass, pointers followed (and counted as well
    // once terms are no longer kept).
    std::int64_t termSize = 0;
    TermPtr term;                                        // none once terms are no longer kept
    std::size_t firstReduction = 0, reductionsKept = 0;  // into Recording::reductions
};

struct Recording {
    std::vector<NamedTerm> declarations;
    TermPtr program;
    std::vector<PassRecord> passes;
    std::vector<ReductionRecord> reductions;
    std::size_t bytesKept = 0;
    std::string stoppedKeeping;  // why later terms were not kept; empty while everything is
    bool running = false;
    std::optional<RunOutcome> outcome;
    double seconds = 0;  // from the first pass's start to the last pass's end
    Strategy strategy = Strategy::NormalOrder;
};

class RunRecorder final : public RunHost {
public:
    explicit RunRecorder(RecordLimits limits = {}) : m_limits(limits) {}

    // A copy of what is recorded so far (terms are shared, not copied).
    Recording recording() const;
    void setStrategy(Strategy strategy);

    // Called on the run's thread after each pass and at the end.
    std::function<void()> changed;
    // Called on the run's thread when a pass ends and another follows.
    std::function<void(const engine::PassMark&)> betweenPasses;

    bool observesReduction() override { return true; }
    void passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override;
    void passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override;
    void reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph, const engine::Node* abstraction,
                          const engine::Node* argument) override;
    void reductionEnded(const engine::ReductionMark& mark, engine::TermGraph& graph,
                        const engine::Node* result) override;
    void runEnded(RunOutcome how) override;

private:
    TermPtr keep(engine::TermGraph& graph, const engine::Node* node, std::size_t maxNodes);
    void stopKeeping(std::string why);
    void firstPass(engine::TermGraph& graph, const engine::Node* term);

    RecordLimits m_limits;
    mutable std::mutex m_mutex;
    Recording m_rec;
    engine::DeclarationRoots m_roots;
    bool m_keeping = true;
    ReductionRecord m_pending;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace qel::explorer
