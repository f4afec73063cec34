// SPDX-License-Identifier: GPL-3.0-or-later
// Results that say no more than the term does: substitution renames a binder
// that would capture a variable, equality looks at what binds each variable,
// names shown without their suffix stay apart, counts do not wrap, and a run
// says when it could not do all it was asked.

#include "engine/interpreter.h"
#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "engine/retranslation.h"
#include "support/loaded_program.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace qel::testing {
namespace {

using Loaded = LoadedProgram;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

// (~y.((~x.(~y.(x y))) y)): the inner ~y is renamed to y1 as the outer y
// comes in.  Nodes: 8 loaded; the pass builds the outer abstraction (9), the
// renamed abstraction (10), the occurrence y1 (11), the renamed body (12) and
// the substituted body (13) before the renamed body goes.
const char* kCaptureProgram =
    "@ADR 8\n@DCL 0\n@PRG\n1 #@ABS y\n.\n2 #@COM (\n3 #@ABS x\n.\n4 #@ABS y\n.\n5 #@COM (\n6 #@VAR x\n7 #@VAR y\n)\n)\n"
    ")\n8 #@VAR y\n)\n)\n";

TEST(CaptureFreeSubstitution, RenamesTheBinderAndCountsItsNodes) {
    for (std::int32_t budget : {12, 13}) {
        FakeHost host;
        host.values = {{"MaxObjects", budget}, {"ShowRenaming", 1}};
        RunReport run = runText(host, kCaptureProgram);
        std::vector<std::string> out = lines(run.outputText);
        ASSERT_GE(out.size(), 4u) << run.outputText;
        if (budget == 12) {
            EXPECT_EQ(out[out.size() - 2], "Maximum objects reached: 12");
            continue;
        }
        EXPECT_EQ(out[2], "(~y.(~y1.(y y1)))");
        EXPECT_EQ(out.back(), "prog.vrk - 6 step(s) - 1 reduction(s) - 1 sec(s)");
    }
}

TEST(CaptureFreeSubstitution, FreshNamesAvoidWhatArgumentAndBodyLeaveFree) {
    struct Case {
        const char* program;
        const char* result;
    };
    const Case cases[] = {
        // A free y1 in the body: the binder becomes y2.
        {"(~y.((~x.(~y.((x y) y1))) y))", "(~y.(~y2.((y y2) y1)))"},
        // A free x1 in the argument: the binder becomes x2, not x1.
        {"(~x.((~y.(~x.(y x))) (x x1)))", "(~x.(~x2.((x x1) x2)))"},
        // The same argument built by an earlier substitution, so that it has
        // a summary: the summary tells no Free nodes, x1 is still avoided.
        {"(~x.((~a.((~y.(~x.(y x))) (a x1))) x))", "(~x.(~x2.((x x1) x2)))"},
        // A built body whose summary tells its Variables: y1 is free in it.
        {"(~y.((~b.((~x.(~y.((x y) b))) y)) (y1 y1)))", "(~y.(~y2.((y y2) (y1 y1))))"},
        // A binder named _k has the base "v".
        {"(~_k.((~x.(~_k.(x _k))) _k))", "(~_k.(~v1.(_k v1)))"},
        // A renamed binder meets a binder of the fresh name below it, which is
        // renamed in turn (its base is its whole name).
        {"(~y.((~x.(~y.(~y1.((x y) y1)))) y))", "(~y.(~y1.(~y11.((y y1) y11))))"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.values = {{"ShowRenaming", 1}, {"RetranslationNone", 1}, {"RetranslationDeep", 0}};
        RunReport run = runText(host, VrkBuilder().program(c.program).text());
        std::vector<std::string> out = lines(run.outputText);
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out[2], c.result) << c.program;
    }
}

TEST(TrueEquality, VariablesMustBeBoundAlike) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"(~x.(~y.x))", "(~z.(~y.x))", false},  // the outer binder is not the same abstraction
        {"(~x.(~x.x))", "(~y.(~x.x))", true},         {"(~x.(~x.x))", "(~x.(~y.x))", false},
        {"(~x.(x y))", "(~z.(x y))", false},  // x bound on one side only
        {"(~x.(~y.(x y)))", "(~x.(~y.(x y)))", true},
    };
    for (const Case& c : cases) {
        Loaded loaded(VrkBuilder().declare("A", c.a).declare("B", c.b).program("q"));
        EXPECT_EQ(engine::equals(loaded.graph, loaded.declaration(0), loaded.declaration(1)), c.equal)
            << c.a << " vs " << c.b;
    }
    // Variables bound outside both compared terms are equal by name.
    Loaded loaded(
        VrkBuilder().declare("A", "(~x.(~y.x))").declare("B", "(~x.(~z.x))").declare("C", "(~x.(~x.x))").program("q"));
    EXPECT_TRUE(engine::equals(loaded.graph, loaded.declaration(0)->left, loaded.declaration(1)->left));
    EXPECT_FALSE(engine::equals(loaded.graph, loaded.declaration(0)->left, loaded.declaration(2)->left));
}

TEST(TrueEquality, MarkingNamesOnlyTermsBoundAlike) {
    // _K applied twice keeps x bound outside: (~x.(~b.(~b.x))) is not _0.
    VrkBuilder program;
    program.declare("Zero", "(~f.(~x.x))").declare("K", "(~a.(~b.a))").program("(~x.($K ($K x)))");
    FakeHost host;
    RunReport run = runText(host, program.text());
    std::vector<std::string> out = lines(run.outputText);
    ASSERT_GE(out.size(), 5u) << run.outputText;
    EXPECT_EQ(out[3], "Retranslating...");
    EXPECT_EQ(out[4], out[2]);
}

TEST(UnambiguousDisplay, ABinderShownLikeAFreeNameShowsWhole) {
    struct Case {
        const char* program;
        const char* shown;
    };
    const Case cases[] = {
        {"(~b_1.b)", "(~b_1.b)"},                            // a free variable b
        {"(~x_1.(~x_2.(x_1 x_2)))", "(~x.(~x_2.(x x_2)))"},  // x_1 is free below ~x_2
        {"(~x_1.(~x_1.x_1))", "(~x.(~x.x))"},                // one whole name: no doubt
        {"(~x_1.(x_1 y_2))", "(~x.(x y))"},                  // y shows otherwise
    };
    for (const Case& c : cases) {
        Loaded loaded(VrkBuilder().program(c.program));
        EXPECT_EQ(engine::text(loaded.graph, loaded.graph.programTerm, false), c.shown) << c.program;
        EXPECT_EQ(engine::text(loaded.graph, loaded.graph.programTerm, true), c.program);
    }
    // A rendering starts with no binders: the body alone shows x_1 cut.
    Loaded loaded(VrkBuilder().program("(~x_1.(~x_2.(x_1 x_2)))"));
    EXPECT_EQ(engine::text(loaded.graph, loaded.graph.programTerm->left, false), "(~x_2.(x x_2))");
}

TEST(Counts, StepsAndReductionsPastTwoToTheThirtyTwo) {
    Loaded loaded(VrkBuilder().program("((~x.x) y)"));
    loaded.maxSteps = (std::uint64_t{1} << 32) + 1;
    loaded.reducer.stepCount = (std::uint64_t{1} << 32) - 1;
    EXPECT_FALSE(loaded.reducer.limitReached());
    loaded.reducer.countStep();
    EXPECT_EQ(loaded.reducer.stepCount, std::uint64_t{1} << 32);
    EXPECT_FALSE(loaded.reducer.limitReached());
    loaded.reducer.countStep();
    EXPECT_TRUE(loaded.reducer.limitReached());
    using Ending = CInterpreter::Ending;
    EXPECT_EQ(CInterpreter::statisticsLine("p.vrk", 2147483650u, 4294967295u, 3, Ending::Finished),
              "p.vrk - 2147483650 step(s) - 4294967295 reduction(s) - 3 sec(s)\n");
    EXPECT_EQ(CInterpreter::statisticsLine("p.vrk", 18446744073709551615u, 0, 1, Ending::Stopped),
              "p.vrk - 18446744073709551615 step(s) - 1 sec(s) - break\n");
    EXPECT_EQ(CInterpreter::statisticsLine("p.vrk", 4294967296u, 0, 1, Ending::StepLimit),
              "p.vrk - maximum 4294967296 step(s) reached - break\n");
}

// d0 is a free name of 200 characters and each d(n) is (d(n-1) d(n-1)): the
// program's rendering doubles with every declaration.
std::string doublingProgram(int count) {
    VrkBuilder b;
    b.declare("d0", std::string(200, 'a'));
    for (int i = 1; i <= count; ++i)
        b.declare("d" + std::to_string(i), "($d" + std::to_string(i - 1) + " $d" + std::to_string(i - 1) + ")");
    b.program("$d" + std::to_string(count));
    return b.text();
}

TEST(HonestEndings, ARenderingStopsAtItsLimit) {
    Loaded loaded(doublingProgram(17));  // about 34,000,000 characters
    bool cut = false;
    std::string shown = engine::text(loaded.graph, loaded.graph.programTerm, false, &cut);
    EXPECT_TRUE(cut);
    ASSERT_EQ(shown.size(), engine::kRenderLimit + 3);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    Loaded small(doublingProgram(3));
    EXPECT_FALSE(engine::appendText(small.graph, small.graph.programTerm, false, shown));

    FakeHost host;
    host.values = {{"MaxSteps", 0}};
    RunReport run = runText(host, doublingProgram(17));
    EXPECT_NE(run.outputText.find("...\nThe term is too large to show in full.\nprog.vrk - maximum 0 step(s) reached"),
              std::string::npos);
}

// Collects what `print` writes and asks for a stop at the first block.
class StoppingSink final : public engine::TextSink {
public:
    explicit StoppingSink(std::atomic<std::int32_t>& stop) : m_stop(stop) {}
    void formatted(std::string_view text) override { written += text; }
    void plain(std::string_view text) override {
        written += text;
        m_stop = 1;
    }
    void messageBox(std::string_view) override {}
    std::string written;

private:
    std::atomic<std::int32_t>& m_stop;
};

TEST(HonestEndings, AStopDuringARenderingEndsIt) {
    Loaded loaded(doublingProgram(12));  // about 900,000 characters
    StoppingSink sink(loaded.stop);
    EXPECT_TRUE(engine::print(loaded.graph, loaded.graph.programTerm, false, sink));
    EXPECT_LT(sink.written.size(), 500000u);
    EXPECT_EQ(sink.written.substr(sink.written.size() - 3), "...");
    // A stop given before the rendering began does not cut it.
    StoppingSink again(loaded.stop);
    EXPECT_FALSE(engine::print(loaded.graph, loaded.graph.programTerm, false, again));
    EXPECT_GT(again.written.size(), 800000u);
}

TEST(HonestEndings, RetranslationCutShortNamesTheFirstDeclarationCut) {
    VrkBuilder program;
    // The program takes 1 step and I another; Chain's first pass reaches 4.
    program.declare("I", "(~x.x)")
        .declare("Chain", "((~a.a) ((~a.a) ((~a.a) z)))")
        .declare("K", "(~a.(~b.a))")
        .program("(~x.x)");
    FakeHost host;
    host.values = {{"MaxSteps", 4}};
    RunReport run = runText(host, program.text());
    EXPECT_EQ(lines(run.outputText),
              (std::vector<std::string>{"Strategy: normal order", "Interpreting...", "(~x.x)", "Retranslating...", "I",
                                        "Retranslation: reducing the definitions reached the step limit at Chain; it "
                                        "and the definitions after it were matched as written.",
                                        "prog.vrk - 1 step(s) - 0 reduction(s) - 1 sec(s)"}));
}

// The line after "DEBUG final result": the term a traced run printed.
std::string tracedResult(const RunReport& run) {
    const std::vector<std::string> out = lines(run.outputText);
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == "DEBUG final result")
            return out[i + 1];
    return "(no result line)";
}

// The term a traced run of `program` prints when it is stopped at `step`
// (by the step limit, by a stop, or by a stop given while it is paused).
enum class StopBy { StepLimit, Stop, PauseThenStop };

std::string stoppedAt(const char* program, int normal, std::uint64_t step, StopBy how) {
    FakeHost host;
    const bool byLimit = how == StopBy::StepLimit;
    host.values = {{"DebugPrint", 1}, {"NormalOrder", normal}, {"MaxSteps", byLimit ? static_cast<int>(step) : -1}};
    CInterpreter* running = nullptr;
    std::string previous;
    std::thread stopper;
    host.consoleView.onWrite = [&](std::string_view text) {
        const bool stepNumber = previous == "DEBUG [" && text == std::to_string(step);
        previous = std::string(text);
        if (byLimit || !stepNumber || !running || stopper.joinable())
            return;
        if (how == StopBy::Stop)
            return running->requestStop();
        // Another thread stops the run that this step holds.
        running->pause();
        stopper = std::thread([run = running] { run->requestStop(); });
    };
    RunReport run =
        runText(host, VrkBuilder().program(program).text(), "prog.vrk", [&](CInterpreter& r) { running = &r; });
    if (stopper.joinable())
        stopper.join();
    return run.outcome == CInterpreter::Outcome::BrokenOff ? tracedResult(run) : "not broken off";
}

// A stop, also one given while the run is paused, takes effect at the next
// step as the step limit does there: the printed term is the same, one the
// program reduces to.
TEST(HonestEndings, StopAndPauseThenStopPrintWhatTheStepLimitPrints) {
    const char* const programs[] = {"((~a.((~b.b) a)) ((~c.c) d))", "((~x.(x x)) (~x.(x x)))",
                                    "(((~f.(~x.(f (f x)))) (~y.((~z.z) y))) w)"};
    for (const char* program : programs) {
        for (int normal : {1, 0}) {
            for (std::uint64_t step : {1u, 2u, 3u, 4u, 5u}) {
                const std::string where =
                    std::string(program) + (normal ? " normal" : " applicative") + " at step " + std::to_string(step);
                const std::string want = stoppedAt(program, normal, step, StopBy::StepLimit);
                ASSERT_NE(want, "not broken off") << where;
                EXPECT_EQ(stoppedAt(program, normal, step, StopBy::Stop), want) << where;
                EXPECT_EQ(stoppedAt(program, normal, step, StopBy::PauseThenStop), want) << where << ", paused first";
            }
        }
    }
}

TEST(HonestEndings, AnOutputFileThatCannotBeWrittenSaysSo) {
    FakeHost host;
    host.consoleView.outputError = "Permission denied";
    RunReport run = runText(host, VrkBuilder().program("((~x.x) y)").text(), "prog.vrk");
    std::vector<std::string> out = lines(afterBanner(run.shown));
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[0], "Can't write the output file " + host.consoleView.outputPath + ": Permission denied");
    EXPECT_EQ(out[1], "Strategy: normal order");
    EXPECT_EQ(out.back(), "prog.vrk - 2 step(s) - 1 reduction(s) - 1 sec(s)");
}

}  // namespace
}  // namespace qel::testing
