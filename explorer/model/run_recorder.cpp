// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/run_recorder.h"

#include <cstdio>

namespace qel::explorer {

// Builds up a run's Recording on the run's thread while other threads take copies of it. The mutex
// guards the recording, and the private helpers keep(), stopKeeping() and firstPass() take no lock
// of their own but count on the calling hook to hold it. Calls must come in the run's order:
// passStarted() opens the pass that passEnded() completes, and reductionStarted() prepares the
// record that reductionEnded() stores. Pass terms and reduction terms go through keep(), so one
// flag stops both kinds once a limit is met.
Recording RunRecorder::recording() const {
    std::lock_guard lock(m_mutex);
    return m_rec;
}

void RunRecorder::setStrategy(Strategy strategy) {
    std::lock_guard lock(m_mutex);
    m_rec.strategy = strategy;
}

TermPtr RunRecorder::keep(engine::TermGraph& graph, const engine::Node* node, std::size_t maxNodes) {
    if (!m_keeping)
        return nullptr;
    auto term = std::make_shared<TermSnapshot>(engine::snapshot(graph, node, maxNodes, &m_roots));
    const std::size_t bytes = term->bytes();
    // The size is known only once the snapshot exists, so the one that would cross the limit is
    // made and then dropped.
    if (m_rec.bytesKept + bytes > m_limits.bytes) {
        char why[160];
        // Adding half a megabyte before the shift rounds to the nearest: 95.6 MB is reported as
        // 96.
        std::snprintf(why, sizeof why, "Stopped keeping terms at %zu MB (the limit is %zu MB).",
                      (m_rec.bytesKept + (1u << 19)) >> 20, m_limits.bytes >> 20);
        stopKeeping(why);
        return nullptr;
    }
    m_rec.bytesKept += bytes;
    return term;
}

void RunRecorder::stopKeeping(std::string why) {
    m_keeping = false;
    // The first reason stays, since it is the one that ended the keeping.
    if (m_rec.stoppedKeeping.empty())
        m_rec.stoppedKeeping = std::move(why);
}

void RunRecorder::firstPass(engine::TermGraph& graph, const engine::Node* term) {
    // The roots must be known before keep() takes the program below, because it hands them to the
    // snapshot.
    m_roots = engine::declarationRoots(graph);
    m_started = std::chrono::steady_clock::now();
    m_rec.running = true;
    for (const engine::DeclarationEntry& entry : graph.declarations) {
        // A declaration's own root would name itself: it is taken unlabelled.
        auto snap = std::make_shared<TermSnapshot>(engine::snapshot(graph, entry.term, m_limits.nodesPerTerm));
        // Declarations count towards the byte limit but are kept without checking it, so large
        // ones leave less room for the program and later terms.
        m_rec.bytesKept += snap->bytes();
        m_rec.declarations.push_back({std::string(graph.names.text(entry.name)), std::move(snap)});
    }
    m_rec.program = keep(graph, term, m_limits.nodesPerTerm);
}

void RunRecorder::passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    std::lock_guard lock(m_mutex);
    if (mark.pass == 1)
        firstPass(graph, term);
    PassRecord pass;
    pass.start = mark;
    pass.firstReduction = m_rec.reductions.size();
    m_rec.passes.push_back(std::move(pass));
}

void RunRecorder::passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    {
        // The inner block frees the mutex before the callbacks run; one that calls recording()
        // would otherwise lock it twice on the same thread.
        std::lock_guard lock(m_mutex);
        PassRecord& pass = m_rec.passes.back();
        pass.end = mark;
        pass.ended = true;
        pass.term = keep(graph, term, m_limits.nodesPerTerm);
        // With no snapshot to ask, the size is counted on the graph, so passes go on showing their
        // sizes after keeping has stopped.
        pass.termSize = pass.term ? pass.term->fullSize : graph.size(term);
        // Reductions are only appended, so a pass that began at 40 records and ends at 55 owns the
        // 15 from index 40.
        pass.reductionsKept = m_rec.reductions.size() - pass.firstReduction;
        m_rec.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    }
    if (mark.replaced && betweenPasses)
        betweenPasses(mark);
    if (changed)
        changed();
}

void RunRecorder::reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                   const engine::Node* abstraction, const engine::Node* argument) {
    std::lock_guard lock(m_mutex);
    // Cleared before the early returns, so that reductionEnded() finds nothing to store for a
    // reduction that is not kept.
    m_pending = {};
    if (!m_keeping)
        return;
    if (m_rec.reductions.size() >= m_limits.reductions) {
        char why[160];
        std::snprintf(why, sizeof why, "Kept the first %zu reductions; later ones are counted, not kept.",
                      m_limits.reductions);
        // This ends the keeping of pass terms as well, not of reductions alone.
        stopKeeping(why);
        return;
    }
    m_pending.mark = mark;
    // Each of the three terms of a reduction gets a quarter of the node bound: 5000 with the
    // default 20000.
    m_pending.abstraction = keep(graph, abstraction, m_limits.nodesPerTerm / 4);
    m_pending.argument = keep(graph, argument, m_limits.nodesPerTerm / 4);
}

void RunRecorder::reductionEnded(const engine::ReductionMark&, engine::TermGraph& graph, const engine::Node* result) {
    std::lock_guard lock(m_mutex);
    // A reduction is stored with all three terms or not at all; keep() may have refused any of
    // them.
    if (!m_pending.abstraction || !m_pending.argument)
        return;
    m_pending.result = keep(graph, result, m_limits.nodesPerTerm / 4);
    if (!m_pending.result)
        return;
    m_rec.reductions.push_back(std::move(m_pending));
    m_pending = {};
}

void RunRecorder::runEnded(RunOutcome how) {
    {
        std::lock_guard lock(m_mutex);
        m_rec.running = false;
        m_rec.outcome = how;
    }
    if (changed)
        changed();
}

}  // namespace qel::explorer
