// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a compiled program under the leftmost-outermost machine and under the
// plain rewriter, and hands back what each showed: the term reached, the
// counts and the trace lines, all as the engine prints them.

#include "engine/leftmost_machine.h"
#include "engine/leftmost_rewriter.h"
#include "engine/leftmost_trace.h"
#include "support/loaded_program.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace qel::testing {

// Collects what the engine writes, line by line.
class LineSink final : public engine::TextSink {
public:
    std::vector<std::string> lines;
    void formatted(std::string_view text) override { add(text); }
    void plain(std::string_view text) override { add(text); }
    void messageBox(std::string_view text) override { lines.emplace_back("box: " + std::string(text)); }

private:
    void add(std::string_view text) {
        for (char c : text) {
            if (c == '\n') {
                lines.push_back(std::move(m_pending));
                m_pending.clear();
            } else {
                m_pending += c;
            }
        }
    }
    std::string m_pending;
};

struct TermRun {
    std::string term;  // the term reached, as the result line shows it
    std::uint64_t steps = 0;
    std::uint64_t reductions = 0;
    bool normalForm = false;
    std::vector<std::string> trace;
    std::int32_t objectsAfter = 0;  // the graph's count once the result is released
    std::int32_t loadedObjects = 0;
};

inline constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

inline TermRun runMachine(const std::string& vrk, std::uint64_t maxSteps = kNoLimit, bool trace = false,
                          bool showRenaming = false) {
    LoadedProgram p(vrk);
    p.maxSteps = maxSteps;
    TermRun out;
    out.loadedObjects = p.graph.objectCount;
    LineSink sink;
    {
        engine::LeftmostMachine machine(p.graph, p.control, sink, p.reducer.stepCount, p.reducer.reductionCount);
        machine.debugPrint = trace;
        machine.showRenaming = showRenaming;
        engine::Node* result = machine.reduce(p.program());
        out.term = engine::text(p.graph, result, showRenaming);
        out.normalForm = machine.reachedNormalForm();
        machine.releaseResult();
    }
    out.steps = p.reducer.stepCount;
    out.reductions = p.reducer.reductionCount;
    out.trace = std::move(sink.lines);
    out.objectsAfter = p.graph.objectCount;
    return out;
}

// Thrown by the rewriter's run when its term grows past the size asked for.
struct TermTooLarge {};

struct RewriterRun {
    std::vector<std::string> terms;  // the term after 0, 1, 2, ... steps
    std::vector<std::string> trace;
    bool normalForm = false;
};

inline RewriterRun runRewriter(const std::string& vrk, std::uint64_t maxSteps, bool showRenaming = false,
                               std::size_t mostNodes = 20000) {
    LoadedProgram p(vrk);
    RewriterRun out;
    auto show = [&](const engine::TermSnapshot& term, const std::uint32_t* redex, engine::TextMark& mark) {
        std::vector<engine::Node*> byIndex;
        engine::Node* root = engine::buildTerm(p.graph, term, &byIndex);
        mark.node = redex ? byIndex[*redex] : nullptr;
        std::string shown = engine::markedText(p.graph, root, showRenaming, mark);
        p.graph.release(root);
        return shown;
    };
    engine::TermSnapshot start = engine::snapshot(p.graph, p.program(), std::numeric_limits<std::size_t>::max());
    engine::RewriteOutcome end =
        engine::reduceLeftmost(std::move(start), maxSteps,
                               [&](const engine::TermSnapshot& term, std::uint32_t redex, std::uint64_t step) {
                                   if (term.nodes.size() > mostNodes)
                                       throw TermTooLarge{};
                                   engine::TextMark none, mark;
                                   out.terms.push_back(show(term, nullptr, none));
                                   const std::string marked = show(term, &redex, mark);
                                   out.trace.push_back(engine::traceLine(step, marked, mark.begin, mark.end));
                               });
    engine::TextMark none;
    out.terms.push_back(show(end.term, nullptr, none));
    out.normalForm = end.normalForm;
    return out;
}

}  // namespace qel::testing
