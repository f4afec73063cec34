// SPDX-License-Identifier: GPL-3.0-or-later
// Reduction under both strategies, seen through whole runs: results, step
// and reduction counts, the debug trace and the ways a run is broken off.

#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel::testing {
namespace {

// Runs small programs through the whole interpreter with a fake host and compares what reaches the
// console. The host's values choose strategy, limits and debug output before the run starts, and
// the output is then split into lines and checked by position: strategy, "Interpreting...",
// result, any retranslation, and statistics last. Step and reduction counts are compared exactly,
// so a change in how the reducer walks a term shows up here even when the result stays the same.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        // Moving past the line end means a final newline adds no empty entry, while two in a row
        // keep the blank line: "a\n\nb" gives "a", "" and "b".
        start = end + 1;
    }
    return out;
}

// The whole trace is fixed, line by line. Step 1 visits the combination and step 2 performs the
// reduction, which agrees with the 2 steps and 1 reduction in the last line.
TEST(DebugTrace, IdentityAppliedToFreeVariable) {
    FakeHost host;
    host.values = {{"DebugPrint", 1}};
    RunReport run = runText(host, VrkBuilder().program("((~x.x) y)").text());
    EXPECT_EQ(lines(run.outputText), (std::vector<std::string>{
                                         "Strategy: normal order",
                                         "Interpreting...",
                                         "((~x.x) y)",
                                         "DEBUG [1]",
                                         "combi.:((~x.x) y)",
                                         "DEBUG [2] - reduction: 1",
                                         "abstr.:(~x.x)",
                                         "argum.:y",
                                         "result:y",
                                         "DEBUG provisional result",
                                         "y",
                                         "DEBUG final result",
                                         "y",
                                         "prog.vrk - 2 step(s) - 1 reduction(s) - 1 sec(s)",
                                     }));
}

// The joined text cannot show how it was written, so this test looks at the single console writes
// behind the trace.
TEST(DebugTrace, PiecesArePlainWritesAndLineEndsFormatted) {
    FakeHost host;
    host.values = {{"DebugPrint", 1}};
    runText(host, VrkBuilder().program("((~x.x) y)").text());
    std::vector<ConsoleWrite> trace;
    // Picks out writes by their exact text, or by prefix for the "DEBUG [" opening. Other output
    // is left aside, as this test makes no statement about it.
    for (const ConsoleWrite& w : host.consoleView.writes)
        if (w.text.rfind("DEBUG [", 0) == 0 || w.text == "]" || w.text == "1" || w.text == "combi.:" || w.text == "\n")
            trace.push_back(w);
    // With nothing collected the loop below would pass without checking anything.
    ASSERT_FALSE(trace.empty());
    for (const ConsoleWrite& w : trace)
        EXPECT_EQ(w.formatted, w.text == "\n") << w.text;
}

struct StrategyCase {
    const char* title;
    const char* program;
    int normalOrder;
    const char* result;
    int steps;
    int reductions;
};

class Strategies : public ::testing::TestWithParam<StrategyCase> {};

// These programs have no declarations, so there is no retranslation and the output is exactly four
// lines. The size is asserted first because the lines are then read by index.
TEST_P(Strategies, ResultAndCounts) {
    const StrategyCase& c = GetParam();
    FakeHost host;
    host.values = {{"NormalOrder", c.normalOrder}};
    RunReport run = runText(host, VrkBuilder().program(c.program).text());
    std::vector<std::string> out = lines(run.outputText);
    ASSERT_EQ(out.size(), 4u) << run.outputText;
    EXPECT_EQ(out[2], c.result);
    EXPECT_EQ(out[3], "prog.vrk - " + std::to_string(c.steps) + " step(s) - " + std::to_string(c.reductions) +
                          " reduction(s) - 1 sec(s)");
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::Finished);
}

// The first two cases share a program and both end in w after 2 reductions, but reducing inside
// the abstraction first takes 6 steps instead of 4. In the shadowed cases the inner x belongs to
// the inner binder, so the argument a disappears and (~x.x) stays as it is. The last case applies
// the successor to the numeral one: one reduction puts the numeral in, two more apply it to f and
// x, which gives two.
INSTANTIATE_TEST_SUITE_P(Examples, Strategies,
                         ::testing::Values(
                             // A pass that reduces without replacing a variable is followed by another.
                             StrategyCase{"normal_goes_on_after_a_pass_without_replacement", "((~x.((~z.z) w)) a)", 1,
                                          "w", 4, 2},
                             StrategyCase{"applicative_reduces_inside_first", "((~x.((~z.z) w)) a)", 0, "w", 6, 2},
                             StrategyCase{"normal_shadowed_binder", "((~x.(~x.x)) a)", 1, "(~x.x)", 3, 1},
                             StrategyCase{"applicative_shadowed_binder", "((~x.(~x.x)) a)", 0, "(~x.x)", 6, 1},
                             StrategyCase{"normal_under_abstraction", "(~f.((~x.x) f))", 1, "(~f.f)", 4, 1},
                             StrategyCase{"normal_church_two_succ", "((~n.(~f.(~x.(f ((n f) x))))) (~f.(~x.(f x))))", 1,
                                          "(~f.(~x.(f (f x))))", 13, 3}),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(StepLimit, EndingsAndRetranslationSuppressed) {
    struct Case {
        std::int32_t maxSteps;
        const char* result;
        const char* statistics;
    };
    // The program needs two steps, the combination and then the reduction. A limit of 1 therefore
    // stops between them, and a limit of 2 yields the full result y but still reports a break.
    const Case cases[] = {
        // The beta reduction is cut off at its prologue: the abstraction keeps its argument.
        {1, "((~x.x) y)", "prog.vrk - maximum 1 step(s) reached - break"},
        // Finishing on exactly the limit still counts as reaching it.
        {2, "y", "prog.vrk - maximum 2 step(s) reached - break"},
        // Compared as unsigned, a negative limit lies above every count.
        {-1, "y", "prog.vrk - 2 step(s) - 1 reduction(s) - 1 sec(s)"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.values = {{"MaxSteps", c.maxSteps}};
        VrkBuilder program;
        // The declaration is there so that a finished run has something to retranslate. That adds
        // two lines, making 6, while a run that was broken off must stay at 4.
        program.declare("Y", "y").program("((~x.x) y)");
        RunReport run = runText(host, program.text());
        std::vector<std::string> out = lines(run.outputText);
        bool finished = c.maxSteps < 0;
        ASSERT_EQ(out.size(), finished ? 6u : 4u) << c.maxSteps << "\n" << run.outputText;
        EXPECT_EQ(out[2], c.result);
        EXPECT_EQ(out.back(), c.statistics);
        EXPECT_EQ(run.outcome, finished ? CInterpreter::Outcome::Finished : CInterpreter::Outcome::BrokenOff);
    }
}

// Reduces to itself, so a run on it ends only when something outside the term stops it.
const char* kOmega = "((~x.(x x)) (~x.(x x)))";

TEST(StopCommand, BreaksOffWithStepsAndSeconds) {
    FakeHost host;
    host.values = {{"DebugPrint", 1}, {"MaxSteps", -1}};
    CInterpreter* running = nullptr;
    // Debug output writes the step number as a piece of its own, so seeing "50" means step 50 is
    // under way. Asking for the stop at that moment makes the count in the last line predictable.
    // The pointer is captured by reference because it is filled in later, by the callback given to
    // runText.
    host.consoleView.onWrite = [&](std::string_view text) {
        if (text == "50" && running) {
            running->requestStop();
        }
    };
    VrkBuilder program;
    // With W declared there would be something to retranslate, so the missing "Retranslating" line
    // is the effect of the stop.
    program.declare("W", "(~x.(x x))").program(kOmega);
    RunReport run = runText(host, program.text(), "prog.vrk", [&](CInterpreter& r) { running = &r; });
    std::vector<std::string> out = lines(run.outputText);
    EXPECT_EQ(out.back(), "prog.vrk - 50 step(s) - 1 sec(s) - break");
    EXPECT_EQ(run.outputText.find("Retranslating"), std::string::npos);
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::BrokenOff);
}

TEST(ObjectBudget, EndsRunWithBudgetLineAndBreak) {
    struct Case {
        std::int32_t maxObjects;
        const char* program;
        bool reached;
    };
    // The small program has four nodes: the combination, the abstraction, x and y. With the reader
    // node that makes five, which a budget of 5 still allows and 4 does not. In the last case each
    // reduction adds another copy of the argument, so any fixed budget is passed in the end.
    const Case cases[] = {
        {3, "((~x.x) y)", true},  // the loaded program alone is over budget: nothing is evaluated
        {4, "((~x.x) y)", true},  // the loader's reader node counts while a term is read
        {5, "((~x.x) y)", false},
        {-1, "((~x.x) y)", false},                      // compared as unsigned: never reached
        {40, "((~x.((x x) x)) (~x.((x x) x)))", true},  // a growing term trips it during the run
    };
    for (const Case& c : cases) {
        FakeHost host;
        // The step limit is lifted so that the object budget is what ends the growing term.
        host.values = {{"MaxObjects", c.maxObjects}, {"MaxSteps", -1}};
        RunReport run = runText(host, VrkBuilder().program(c.program).text());
        std::vector<std::string> out = lines(run.outputText);
        ASSERT_GE(out.size(), 4u) << run.outputText;
        if (!c.reached) {
            EXPECT_EQ(run.outcome, CInterpreter::Outcome::Finished) << c.maxObjects;
            continue;
        }
        EXPECT_EQ(out[out.size() - 2], "Maximum objects reached: " + std::to_string(c.maxObjects));
        // How many steps the growing term takes is left open; just the ending of the line is
        // required.
        EXPECT_NE(out.back().find(" sec(s) - break"), std::string::npos) << out.back();
        EXPECT_EQ(run.outcome, CInterpreter::Outcome::BrokenOff);
        // Here the budget was already passed by loading, so the term must appear unreduced with 0
        // steps. The case of -1 is also below 5 but has left the loop body above.
        if (c.maxObjects < 5) {
            EXPECT_EQ(out[2], "((~x.x) y)");
            EXPECT_EQ(out.back(), "prog.vrk - 0 step(s) - 1 sec(s) - break");
        }
    }
}

}  // namespace
}  // namespace qel::testing
