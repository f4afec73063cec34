#include "explorer/model/run_recorder.h"

#include <cstdio>

namespace qel::explorer {

Recording RunRecorder::recording() const {
    std::lock_guard lock(mutex_);
    return rec_;
}

void RunRecorder::setNormalOrder(bool normal) {
    std::lock_guard lock(mutex_);
    rec_.normalOrder = normal;
}

TermPtr RunRecorder::keep(engine::TermGraph& graph, const engine::Node* node, std::size_t maxNodes) {
    if (!keeping_) return nullptr;
    auto term = std::make_shared<TermSnapshot>(engine::snapshot(graph, node, maxNodes, &roots_));
    const std::size_t bytes = term->bytes();
    if (rec_.bytesKept + bytes > limits_.bytes) {
        char why[160];
        std::snprintf(why, sizeof why, "Stopped keeping terms at %zu MB (the limit is %zu MB).",
                      (rec_.bytesKept + (1u << 19)) >> 20, limits_.bytes >> 20);
        stopKeeping(why);
        return nullptr;
    }
    rec_.bytesKept += bytes;
    return term;
}

void RunRecorder::stopKeeping(std::string why) {
    keeping_ = false;
    if (rec_.stoppedKeeping.empty()) rec_.stoppedKeeping = std::move(why);
}

void RunRecorder::firstPass(engine::TermGraph& graph, const engine::Node* term) {
    roots_ = engine::declarationRoots(graph);
    started_ = std::chrono::steady_clock::now();
    rec_.running = true;
    for (const engine::DeclarationEntry& entry : graph.declarations) {
        // A declaration's own root would name itself: it is taken unlabelled.
        auto snap = std::make_shared<TermSnapshot>(engine::snapshot(graph, entry.term, limits_.nodesPerTerm));
        rec_.bytesKept += snap->bytes();
        rec_.declarations.push_back({std::string(graph.names.text(entry.name)), std::move(snap)});
    }
    rec_.program = keep(graph, term, limits_.nodesPerTerm);
}

void RunRecorder::passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    std::lock_guard lock(mutex_);
    if (mark.pass == 1) firstPass(graph, term);
    PassRecord pass;
    pass.start = mark;
    pass.firstReduction = rec_.reductions.size();
    rec_.passes.push_back(std::move(pass));
}

void RunRecorder::passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    {
        std::lock_guard lock(mutex_);
        PassRecord& pass = rec_.passes.back();
        pass.end = mark;
        pass.ended = true;
        pass.term = keep(graph, term, limits_.nodesPerTerm);
        pass.termSize = pass.term ? pass.term->fullSize : graph.size(term);
        pass.reductionsKept = rec_.reductions.size() - pass.firstReduction;
        rec_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }
    if (mark.replaced && betweenPasses) betweenPasses(mark);
    if (changed) changed();
}

void RunRecorder::reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                   const engine::Node* abstraction, const engine::Node* argument) {
    std::lock_guard lock(mutex_);
    pending_ = {};
    if (!keeping_) return;
    if (rec_.reductions.size() >= limits_.reductions) {
        char why[160];
        std::snprintf(why, sizeof why, "Kept the first %zu reductions; later ones are counted, not kept.",
                      limits_.reductions);
        stopKeeping(why);
        return;
    }
    pending_.mark = mark;
    pending_.abstraction = keep(graph, abstraction, limits_.nodesPerTerm / 4);
    pending_.argument = keep(graph, argument, limits_.nodesPerTerm / 4);
}

void RunRecorder::reductionEnded(const engine::ReductionMark&, engine::TermGraph& graph, const engine::Node* result) {
    std::lock_guard lock(mutex_);
    if (!pending_.abstraction || !pending_.argument) return;
    pending_.result = keep(graph, result, limits_.nodesPerTerm / 4);
    if (!pending_.result) return;
    rec_.reductions.push_back(std::move(pending_));
    pending_ = {};
}

void RunRecorder::runEnded(RunOutcome how) {
    {
        std::lock_guard lock(mutex_);
        rec_.running = false;
        rec_.outcome = how;
    }
    if (changed) changed();
}

}  // namespace qel::explorer
