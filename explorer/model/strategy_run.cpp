// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/model/strategy_run.h"

#include "engine/interpreter.h"
#include "engine/term_snapshot.h"
#include "explorer/model/decoder.h"

#include <chrono>

namespace qel::explorer {

namespace {

// Runs a program once and gathers what a comparison shows into a StrategyResult. runStrategy()
// adjusts a copy of the options and hands the interpreter a QuietHost, whose hooks fill the result
// as the passes go by. The declarations are taken at the first pass, the term and its value at the
// last, and the step and reduction counts are read from the interpreter afterwards.
class QuietHost final : public RunHost {
public:
    StrategyResult out;

    void failure(Failure, std::string_view message) override {
        // Later failures do not overwrite the first message.
        if (out.failure.empty())
            out.failure = std::string(message);
    }
    void runEnded(RunOutcome how) override {
        out.outcome = how;
        // passEnded() may have decoded a value before the outcome was known; the term itself is
        // kept.
        if (how != RunOutcome::Finished)
            out.value.reset();  // a term where the run broke off stands for nothing
    }
    bool observesReduction() override { return true; }
    void passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node*) override {
        // The clock starts once, so the seconds span all passes.
        if (mark.pass != 1)
            return;
        m_started = std::chrono::steady_clock::now();
        for (const engine::DeclarationEntry& entry : graph.declarations)
            out.declarations.push_back(
                {std::string(graph.names.text(entry.name)),
                 std::make_shared<TermSnapshot>(engine::snapshot(graph, entry.term, kMostNodes))});
    }
    void passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override {
        // Overwritten at each pass end, so the last pass's figures remain.
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
        out.objects = mark.objects;
        // Another pass follows a replaced term, so the costly snapshot and decoding wait for the
        // final one.
        if (mark.replaced)
            return;
        const engine::DeclarationRoots roots = engine::declarationRoots(graph);
        out.result = std::make_shared<TermSnapshot>(engine::snapshot(graph, term, kMostNodes, &roots));
        out.value = decode(*out.result);
    }

private:
    static constexpr std::size_t kMostNodes = 20000;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace

StrategyResult runStrategy(const std::string& vrkPath, Strategy strategy, const RunOptions& runOptions) {
    RunOptions quiet = runOptions;
    quiet.strategy = strategy;
    quiet.outputFile = false;
    quiet.debugTrace = false;
    quiet.retranslation = engine::RetranslationMode::None;
    QuietHost host;
    host.out.strategy = strategy;
    CInterpreter run(vrkPath, quiet, host);
    if (run.InitInstance()) {
        run.Run();
    } else {
        // Run() is called only after a successful start; otherwise the instance is closed here.
        run.ExitInstance();
    }
    host.out.steps = engine::counted(run.stepCount());
    host.out.reductions = engine::counted(run.reductionCount());
    // A member of a local is not moved from implicitly, so without the explicit move the result
    // would be copied.
    return std::move(host.out);
}

}  // namespace qel::explorer
