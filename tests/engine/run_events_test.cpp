// SPDX-License-Identifier: GPL-3.0-or-later
// The events a run reports to its host: start, passes, beta reductions and
// end, against sequences derived by hand from the reduction rules; and
// snapshots of terms taken during them.

#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/term_snapshot.h"
#include "support/loaded_program.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel::testing {
namespace {

// Writes every event as one line; terms in the interpreter's notation.
class EventLog final : public RunHost {
public:
    // Settings by key name, read when eventsOf asks for the run options; fill this before calling
    // it, since a later change has no effect on options already built.
    std::map<std::string, std::int32_t> values;
    std::vector<std::string> lines;
    // What observesReduction answers. Start and end of the run are logged even when it is false;
    // passes and reductions are then expected to be absent.
    bool observe = true;

    RunOptions runOptions() {
        return runOptionsFromSettings([this](const settings::Key& key) { return readInt(key); });
    }
    // A key that is not in `values` gets its own default, so a test names just the settings it
    // changes.
    std::int32_t readInt(const settings::Key& key) {
        auto it = values.find(key.name);
        return it != values.end() ? it->second : key.intDefault;
    }
    bool observesReduction() override { return observe; }
    void runStarted() override { lines.push_back("run started"); }
    // Outcomes other than Finished share one line, so a log cannot tell a step limit from another
    // early ending.
    void runEnded(RunOutcome how) override {
        lines.push_back(how == RunOutcome::Finished ? "run ended: finished" : "run ended: other");
    }
    // The term is rendered during the call and kept as text, so the log does not depend on nodes
    // that later reductions may change. The false argument cuts renaming suffixes from shown
    // names, as in the other events.
    void passStarted(const engine::PassMark& m, engine::TermGraph& g, const engine::Node* term) override {
        lines.push_back("pass " + std::to_string(m.pass) + " starts at step " + std::to_string(m.steps) + ": " +
                        engine::text(g, term, false));
    }
    // The reduction count runs on through the whole run and is not reset per pass: in the second
    // case below, passes 2 and 3 both end with 2, though pass 3 reduces nothing.
    void passEnded(const engine::PassMark& m, engine::TermGraph& g, const engine::Node* term) override {
        lines.push_back("pass " + std::to_string(m.pass) + " ends at step " + std::to_string(m.steps) + ", " +
                        std::to_string(m.reductions) + " reduction(s)" + (m.replaced ? ", replaced: " : ": ") +
                        engine::text(g, term, false));
    }
    void reductionStarted(const engine::ReductionMark& m, engine::TermGraph& g, const engine::Node* abstraction,
                          const engine::Node* argument) override {
        lines.push_back("reduction " + std::to_string(m.reduction) + " at step " + std::to_string(m.step) + ": " +
                        engine::text(g, abstraction, false) + " <- " + engine::text(g, argument, false));
    }
    // Carries the number of its reductionStarted line, which is how the two are paired; the step
    // is not repeated here.
    void reductionEnded(const engine::ReductionMark& m, engine::TermGraph& g, const engine::Node* result) override {
        lines.push_back("result " + std::to_string(m.reduction) + ": " + engine::text(g, result, false));
    }
};

std::vector<std::string> eventsOf(EventLog& log, const std::string& vrk) {
    ScratchFolder folder;
    const std::string path = folder.write("prog.vrk", vrk);
    // The lambda captures by reference, and the interpreter lives and dies inside it, so the
    // folder, the path and the log outlive the run. The log is read right after this call.
    runOnStack(CInterpreter::kDefaultStackBytes, [&] {
        CInterpreter run(path, log.runOptions(), log);
        if (run.InitInstance())
            run.Run();
        else
            run.ExitInstance();
    });
    return log.lines;
}

TEST(RunEvents, HandDerivedSequences) {
    struct Case {
        const char* title;
        int normalOrder;
        const char* program;
        std::vector<std::string> expected;
    };
    // The last two cases run the same program and both need two reductions. Normal order takes the
    // outer one at step 2 and leaves (~z.z) w to pass 2, ending at step 4; applicative order does
    // both in pass 1, at steps 5 and 6. In each case a final pass without reductions, which adds
    // no step, ends the run.
    const std::vector<Case> cases = {
        {"identity on a free variable",
         1,
         "((~x.x) y)",
         {"run started", "pass 1 starts at step 0: ((~x.x) y)", "reduction 1 at step 2: (~x.x) <- y", "result 1: y",
          "pass 1 ends at step 2, 1 reduction(s), replaced: y", "pass 2 starts at step 2: y",
          "pass 2 ends at step 2, 1 reduction(s): y", "run ended: finished"}},
        // The first pass replaces no variable but reduces, so another follows.
        {"normal order goes on after a pass without replacement",
         1,
         "((~x.((~z.z) w)) a)",
         {"run started", "pass 1 starts at step 0: ((~x.((~z.z) w)) a)", "reduction 1 at step 2: (~x.((~z.z) w)) <- a",
          "result 1: ((~z.z) w)", "pass 1 ends at step 2, 1 reduction(s), replaced: ((~z.z) w)",
          "pass 2 starts at step 2: ((~z.z) w)", "reduction 2 at step 4: (~z.z) <- w", "result 2: w",
          "pass 2 ends at step 4, 2 reduction(s), replaced: w", "pass 3 starts at step 4: w",
          "pass 3 ends at step 4, 2 reduction(s): w", "run ended: finished"}},
        {"applicative order reduces inside first",
         0,
         "((~x.((~z.z) w)) a)",
         {"run started", "pass 1 starts at step 0: ((~x.((~z.z) w)) a)", "reduction 1 at step 5: (~z.z) <- w",
          "result 1: w", "reduction 2 at step 6: (~x.w) <- a", "result 2: w",
          "pass 1 ends at step 6, 2 reduction(s), replaced: w", "pass 2 starts at step 6: w",
          "pass 2 ends at step 6, 2 reduction(s): w", "run ended: finished"}},
    };
    for (const Case& c : cases) {
        EventLog log;
        log.values = {{"NormalOrder", c.normalOrder}, {"RetranslationDeep", 0}};
        EXPECT_EQ(eventsOf(log, VrkBuilder().program(c.program).text()), c.expected) << c.title;
    }
}

TEST(RunEvents, UnobservedRunsAndRetranslationReportNoPasses) {
    EventLog quiet;
    quiet.observe = false;
    VrkBuilder program;
    program.declare("I", "(~x.x)").declare("K", "(~a.(~b.a))").program("(($K $I) $I)");
    EXPECT_EQ(eventsOf(quiet, program.text()), (std::vector<std::string>{"run started", "run ended: finished"}));

    // Deep retranslation reduces the declarations after the run: not reported.
    EventLog deep;
    const std::vector<std::string> lines = eventsOf(deep, program.text());
    EXPECT_EQ(lines.back(), "run ended: finished");
    // rfind from position 0 tests for a prefix, leaving step and reduction counts open. A pass
    // reported for a declaration would take this place just before the end line.
    EXPECT_EQ(lines[lines.size() - 2].rfind("pass 2 ends", 0), 0u) << lines[lines.size() - 2];
}

// The interrupted beta reduction leaves its abstraction applied to the argument.
TEST(RunEvents, StepLimitEndsThePassWithoutAReduction) {
    EventLog log;
    // Unlimited, this program reduces at step 2, as the first case above shows; a limit of 1 ends
    // the run before that, so neither a reduction nor a result line appears.
    log.values = {{"MaxSteps", 1}};
    const std::vector<std::string> lines = eventsOf(log, VrkBuilder().program("((~x.x) y)").text());
    EXPECT_EQ(lines, (std::vector<std::string>{"run started", "pass 1 starts at step 0: ((~x.x) y)",
                                               "pass 1 ends at step 1, 0 reduction(s): ((~x.x) y)",
                                               "run ended: other"}));
}

// ---- snapshots ----

using Loaded = LoadedProgram;

TEST(TermSnapshot, PrefixOrderBindersAndDeclarationLabels) {
    VrkBuilder program;
    program.declare("K", "(~a.(~b.a))").program("(~x.(($K x) (~x.(x y))))");
    Loaded loaded(program.text());
    const engine::DeclarationRoots roots = engine::declarationRoots(loaded.graph);
    // The bound of 100 is well above the term's 11 nodes, so nothing is elided; passing the roots
    // is what lets node 3 carry the label K.
    const engine::TermSnapshot s = engine::snapshot(loaded.graph, loaded.graph.programTerm, 100, &roots);
    using K = engine::SnapKind;
    // (~x.((K x) (~x.(x y)))) with K expanded to (~a.(~b.a))
    const std::vector<K> kinds = {K::Abstraction, K::Application, K::Application, K::Abstraction,
                                  K::Abstraction, K::Variable,    K::Variable,    K::Abstraction,
                                  K::Application, K::Variable,    K::Free};
    // Fatal on a mismatch, because the loop and the checks after it index the nodes by position.
    ASSERT_EQ(s.nodes.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(s.nodes[i].kind, kinds[i]) << i;
    EXPECT_EQ(s.nameOf(s.nodes[3].label), "K");
    // For a variable, `extra` is the position of its binder in the node list, not a count of
    // binders in between, which would give 1 here.
    EXPECT_EQ(s.nodes[5].extra, 3);  // a is bound by K's outer abstraction
    EXPECT_EQ(s.nodes[6].extra, 0);  // the first x by the outermost one
    EXPECT_EQ(s.nodes[9].extra, 7);  // the inner x by the inner one
    // `end` is one past the subtree's last node, so the root's equals the node count.
    EXPECT_EQ(s.nodes[0].end, 11u);
    // Node 1 is the application of (K x); its left part fills nodes 2 to 6, so the right part
    // starts at 7.
    EXPECT_EQ(s.right(1), 7u);
    EXPECT_EQ(s.fullSize, 11);
    EXPECT_FALSE(s.elided());
}

TEST(TermSnapshot, BeyondItsBoundATermIsElidedWithItsSize) {
    Loaded loaded(VrkBuilder().program("((a b) ((c d) (e f)))").text());
    // The bound limits the nodes kept, not the entries: elided parts come on top, giving 3 + 2 =
    // 5.
    const engine::TermSnapshot s = engine::snapshot(loaded.graph, loaded.graph.programTerm, 3);
    // The root, its left part and a; then b and the whole right part elided.
    ASSERT_EQ(s.nodes.size(), 5u);
    EXPECT_EQ(s.nodes[3].kind, engine::SnapKind::Elided);
    EXPECT_EQ(s.nodes[3].extra, 1);
    EXPECT_EQ(s.nodes[4].kind, engine::SnapKind::Elided);
    // The right part has 4 variables and 3 applications. Kept and elided sizes add up to the full
    // size: 3 + 1 + 7 = 11.
    EXPECT_EQ(s.nodes[4].extra, 7);
    // `end` counts stored entries, while fullSize counts the nodes of the whole term.
    EXPECT_EQ(s.nodes[0].end, 5u);
    EXPECT_EQ(s.fullSize, 11);
    EXPECT_TRUE(s.elided());
}

}  // namespace
}  // namespace qel::testing
