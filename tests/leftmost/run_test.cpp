// SPDX-License-Identifier: GPL-3.0-or-later
// A whole run under leftmost outermost, as the interpreter makes it: the
// strategy chosen by the settings, the run's text and output file, the
// trace, and every way a run ends early.

#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <thread>

namespace qel::testing {
namespace {

const std::map<std::string, std::int32_t> kLeftmost = {{"LeftmostOutermost", 1}};

// (~x.(x x)) ((~y.y) a): the argument is copied unreduced, each copy
// reduced after.
VrkBuilder duplicating() {
    VrkBuilder b;
    b.declare("I", "(~y.y)").program("((~x.(x x)) ($I a))");
    return b;
}

TEST(LeftmostRun, TheRunsTextAndOutputFile) {
    FakeHost host;
    host.values = kLeftmost;
    const RunReport r = runText(host, duplicating().text());
    const std::string expected =
        "Strategy: leftmost outermost\n"
        "Interpreting...\n"
        "(a a)\n"
        "Retranslating...\n"
        "(a a)\n"
        "prog.vrk - 3 step(s) - 3 reduction(s) - 1 sec(s)\n";
    EXPECT_EQ(afterBanner(r.shown), expected);
    EXPECT_EQ(r.outputText, expected);
    EXPECT_EQ(r.outcome, CInterpreter::Outcome::Finished);
}

// Leftmost outermost counts only together with NormalOrder: a store that a
// reader without it switched to applicative order means applicative order.
TEST(LeftmostRun, StrategyFromTheStore) {
    struct Case {
        std::int32_t normal, leftmost;
        const char* line;
    };
    const Case cases[] = {
        {1, 1, "Strategy: leftmost outermost\n"},
        {0, 1, "Strategy: applicative order\n"},
        {1, 0, "Strategy: normal order\n"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.values = {{"NormalOrder", c.normal}, {"LeftmostOutermost", c.leftmost}};
        EXPECT_NE(runText(host, duplicating().text()).shown.find(c.line), std::string::npos) << c.line;
    }
    FakeHost unset;  // a store written before the key existed
    EXPECT_NE(runText(unset, duplicating().text()).shown.find("Strategy: normal order\n"), std::string::npos);
}

TEST(LeftmostRun, DebugTraceHasALinePerStep) {
    FakeHost host;
    host.values = {{"LeftmostOutermost", 1}, {"DebugPrint", 1}, {"RetranslationDeep", 0}};
    const RunReport r = runText(host, duplicating().text());
    EXPECT_EQ(afterBanner(r.shown),
              "Strategy: leftmost outermost\n"
              "Interpreting...\n"
              "((~x.(x x)) ((~y.y) a))\n"
              "DEBUG [1] [((~x.(x x)) ((~y.y) a))]\n"
              "DEBUG [2] ([((~y.y) a)] ((~y.y) a))\n"
              "DEBUG [3] (a [((~y.y) a)])\n"
              "DEBUG final result\n"
              "(a a)\n"
              "prog.vrk - 3 step(s) - 3 reduction(s) - 1 sec(s)\n");
}

TEST(LeftmostRun, StepLimitBreaksOffAtTheTermReached) {
    FakeHost host;
    host.values = {{"LeftmostOutermost", 1}, {"MaxSteps", 2}};
    const RunReport r = runText(host, duplicating().text());
    EXPECT_EQ(afterBanner(r.shown),
              "Strategy: leftmost outermost\n"
              "Interpreting...\n"
              "(a ((~y.y) a))\n"
              "prog.vrk - maximum 2 step(s) reached - break\n");
    EXPECT_EQ(r.outcome, CInterpreter::Outcome::BrokenOff);
}

TEST(LeftmostRun, ObjectBudgetBreaksOff) {
    // (~x.((x x) x)) (~x.((x x) x)) gathers arguments at every step.
    const std::string program = VrkBuilder().program("((~x.((x x) x)) (~x.((x x) x)))").text();
    FakeHost host;
    host.values = {{"LeftmostOutermost", 1}, {"MaxSteps", -1}, {"MaxObjects", 40}};
    const RunReport r = runText(host, program);
    EXPECT_NE(r.shown.find("Maximum objects reached: 40\nprog.vrk - "), std::string::npos) << r.shown;
    EXPECT_NE(r.shown.find(" sec(s) - break\n"), std::string::npos);
    EXPECT_EQ(r.outcome, CInterpreter::Outcome::BrokenOff);
    EXPECT_LT(r.steps, 40u);
}

// Paused while it writes the trace line of step 2, the run holds before
// step 3; a stop then ends it there, a resume lets it finish.
TEST(LeftmostRun, PauseHoldsBeforeTheNextStep) {
    for (const bool stop : {true, false}) {
        FakeHost host;
        host.values = {{"LeftmostOutermost", 1}, {"DebugPrint", 1}, {"RetranslationDeep", 0}};
        std::atomic<CInterpreter*> running{nullptr};
        host.consoleView.onWrite = [&](std::string_view text) {
            if (text.starts_with("DEBUG [2]"))
                running.load()->pause();
        };
        std::thread control;
        const RunReport r = runText(host, duplicating().text(), "prog.vrk", [&](CInterpreter& run) {
            running = &run;
            control = std::thread([&run, stop] {
                while (!run.isPaused())
                    std::this_thread::yield();
                if (stop)
                    run.requestStop();
                else
                    run.resume();
            });
        });
        control.join();
        if (stop) {
            EXPECT_EQ(r.steps, 2u);
            EXPECT_NE(r.shown.find("prog.vrk - 2 step(s) - 1 sec(s) - break\n"), std::string::npos) << r.shown;
        } else {
            EXPECT_EQ(r.steps, 3u);
            EXPECT_EQ(r.outcome, CInterpreter::Outcome::Finished);
        }
    }
}

}  // namespace
}  // namespace qel::testing
