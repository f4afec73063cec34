// SPDX-License-Identifier: GPL-3.0-or-later
// Recording whole runs: passes with their terms, reductions with their
// redexes and results, the bounds on what is kept, and naming subterms.

#include "explorer/model/decoder.h"
#include "explorer/model/run_recorder.h"
#include "explorer/model/strategy_run.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

namespace qel::explorer {
namespace {

using testing::VrkBuilder;

// Writes the program text to a scratch file, runs it with a RunRecorder listening, and returns
// what was recorded. The recorder and the folder are declared outside the lambda, so both outlive
// the interpreter, which is local to it and gone before the recording is read.
Recording record(const std::string& vrk, RecordLimits limits = {}) {
    RunRecorder recorder(limits);
    testing::ScratchFolder folder;
    const std::string path = folder.write("prog.vrk", vrk);
    testing::runOnStack(CInterpreter::kDefaultStackBytes, [&] {
        CInterpreter run(path, {}, recorder);
        // When start-up fails, ExitInstance takes the place of Run, so a program that cannot be
        // loaded still gives a recording, one the tests then find lacking.
        if (run.InitInstance())
            run.Run();
        else
            run.ExitInstance();
    });
    return recorder.recording();
}

std::string textOf(const TermPtr& term) { return term ? renderText(*term, {.useNames = false}).text : "<none>"; }

// ((K I) I) with K = ~a b. a and I = ~x. x
std::string kiProgram() {
    // Takes two reductions: ((K I) I) becomes ((~b.I) I), and that becomes I.
    VrkBuilder b;
    b.declare("I", "(~x.x)").declare("K", "(~a.(~b.a))").program("(($K $I) $I)");
    return b.text();
}

TEST(Recorder, PassesAndReductionsOfAWholeRun) {
    const Recording r = record(kiProgram());
    EXPECT_FALSE(r.running);
    ASSERT_TRUE(r.outcome);
    EXPECT_EQ(*r.outcome, RunOutcome::Finished);
    ASSERT_EQ(r.declarations.size(), 2u);
    EXPECT_EQ(r.declarations[1].name, "K");
    EXPECT_EQ(textOf(r.program), "(((~a.(~b.a)) (~x.x)) (~x.x))");
    // The first pass makes both reductions; the second finds nothing left to replace, and the run
    // ends.
    ASSERT_EQ(r.passes.size(), 2u);
    EXPECT_EQ(textOf(r.passes[0].term), "(~x.x)");
    EXPECT_TRUE(r.passes[0].end.replaced);
    EXPECT_FALSE(r.passes[1].end.replaced);
    // Size is counted in nodes: the abstraction and its variable.
    EXPECT_EQ(r.passes[0].termSize, 2);
    ASSERT_EQ(r.reductions.size(), 2u);
    EXPECT_EQ(r.passes[0].reductionsKept, 2u);
    // An index into the reductions of the whole run. The second pass made none, so it begins at 2,
    // the length of the list, and must not be used to read an element.
    EXPECT_EQ(r.passes[1].firstReduction, 2u);
    EXPECT_EQ(textOf(r.reductions[0].abstraction), "(~a.(~b.a))");
    EXPECT_EQ(textOf(r.reductions[0].argument), "(~x.x)");
    EXPECT_EQ(textOf(r.reductions[0].result), "(~b.(~x.x))");
    // Marks count from 1, so the reduction at index 1 carries number 2.
    EXPECT_EQ(r.reductions[1].mark.reduction, 2);
    EXPECT_TRUE(r.stoppedKeeping.empty());
    // The pointers to the declarations named what they led to.
    EXPECT_EQ(renderText(*r.program).text, "((K I) I)");
    EXPECT_EQ(renderText(*r.reductions[0].result).text, "(~b.I)");
}

TEST(Recorder, KeepsWithinItsBoundsAndSaysWhereItStopped) {
    const Recording few = record(kiProgram(), {.reductions = 1});
    EXPECT_EQ(few.reductions.size(), 1u);
    EXPECT_EQ(few.passes.size(), 2u);
    // The last pass reduced nothing itself, so the 2 is a running total for the run and not a
    // count for this pass.
    EXPECT_EQ(few.passes.back().end.reductions, 2);  // counted all the same
    EXPECT_EQ(few.stoppedKeeping, "Kept the first 1 reductions; later ones are counted, not kept.");

    const Recording small = record(kiProgram(), {.bytes = 1000});
    EXPECT_LE(small.bytesKept, 1000u + 2000u);  // the declarations are always kept
    // rfind with position 0 can match only at the very start, which makes this a prefix test; the
    // rest of the message is left open.
    EXPECT_EQ(small.stoppedKeeping.rfind("Stopped keeping terms at", 0), 0u) << small.stoppedKeeping;
    EXPECT_EQ(small.passes.size(), 2u);
    EXPECT_EQ(small.passes[0].termSize, 3);  // still measured, the pointer to I counted
}

TEST(Recorder, NamesSubtermsAsRetranslationDoes) {
    VrkBuilder b;
    b.declare("Two", "(~f.(~x.(f (f x))))").declare("Pair", "(~a.(~b.(~s.((s a) b))))").program("(($Pair $Two) y)");
    const Recording r = record(b.text());
    // Guards the call to back() below, which is undefined on an empty vector.
    ASSERT_FALSE(r.passes.empty());
    const TermPtr result = r.passes.back().term;
    ASSERT_TRUE(result);
    EXPECT_EQ(textOf(result), "(~s.((s (~f.(~x.(f (f x))))) y))");
    // The names run parallel to the term's nodes, one string for each index.
    const std::vector<std::string> names = markNames(*result, r.declarations);
    EXPECT_EQ(renderText(*result, {.names = &names}).text, "(~s.((s Two) y))");
    // A copy made by substitution carries no label: found by its shape.
    std::optional<TermSnapshot> copy = parseTerm("((~f.(~x.(f (f x)))) a)");
    ASSERT_TRUE(copy);
    const std::vector<std::string> copyNames = markNames(*copy, r.declarations);
    EXPECT_EQ(renderText(*copy, {.names = &copyNames}).text, "(Two a)");
    // Node 0 is the application and node 1 its left part, the one shown as Two. Listing it as
    // expanded spells it out although it has a name.
    const std::set<std::uint32_t> open{1};
    EXPECT_EQ(renderText(*copy, {.names = &copyNames, .expanded = &open}).text, "((~f.(~x.(f (f x)))) a)");
}

}  // namespace
}  // namespace qel::explorer

namespace qel::explorer {
namespace {

// The two strategies on the same program, each with its own counts.
TEST(StrategyRun, BothStrategiesQuietlyWithTheirCounts) {
    testing::ScratchFolder folder;
    // Normal order first drops a, leaving ((~z.z) w), and then reaches w. Both strategies need two
    // reductions here, so it is the step counts, 4 and 6, that tell them apart.
    const std::string path = folder.write("prog.vrk", VrkBuilder().program("((~x.((~z.z) w)) a)").text());
    StrategyResult normal, applicative;
    testing::runOnStack(CInterpreter::kDefaultStackBytes, [&] {
        normal = runStrategy(path, Strategy::NormalOrder, {});
        applicative = runStrategy(path, Strategy::ApplicativeOrder, {});
    });
    EXPECT_EQ(normal.steps, 4);
    EXPECT_EQ(normal.reductions, 2);
    ASSERT_TRUE(normal.result);
    EXPECT_EQ(renderText(*normal.result).text, "w");
    EXPECT_EQ(applicative.steps, 6);
    EXPECT_EQ(applicative.reductions, 2);
    EXPECT_EQ(renderText(*applicative.result).text, "w");
    EXPECT_EQ(applicative.outcome, RunOutcome::Finished);
    // Quiet also means that the runs leave no prog.lco beside the program.
    EXPECT_FALSE(std::filesystem::exists(folder.path("prog.lco")));

    // The step limit is honoured.
    StrategyResult limited;
    testing::runOnStack(CInterpreter::kDefaultStackBytes, [&] {
        RunOptions threeSteps;
        // Three is below the 6 steps a full applicative run takes, so the limit strikes in the
        // middle of the run.
        threeSteps.maxSteps = 3;
        limited = runStrategy(path, Strategy::ApplicativeOrder, threeSteps);
    });
    EXPECT_EQ(limited.steps, 3);
    EXPECT_EQ(limited.outcome, RunOutcome::BrokenOff);
}

}  // namespace
}  // namespace qel::explorer
