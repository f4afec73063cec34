// SPDX-License-Identifier: GPL-3.0-or-later
// The leftmost-outermost machine: step counts derived by hand, and the
// machine against the plain rewriter on random programs (same terms, same
// counts, same trace lines, the step limit stopping both at the same term).

#include "support/leftmost_runs.h"
#include "support/random_programs.h"

#include <gtest/gtest.h>

namespace qel::testing {
namespace {

struct HandCase {
    const char* what;
    const char* program;  // with $d0, $d1 naming the declarations below
    const char* normalForm;
    std::uint64_t steps;
};

// Declarations every case may use.
VrkBuilder withLibrary() {
    VrkBuilder b;
    b.declare("I", "(~x.x)")
        .declare("K", "(~x.(~y.x))")
        .declare("S", "(~x.(~y.(~z.((x z) (y z)))))")
        .declare("omega", "((~x.(x x)) (~x.(x x)))")
        .declare("two", "(~f.(~x.(f (f x))))");
    return b;
}

TEST(LeftmostSteps, HandDerivedCounts) {
    const HandCase cases[] = {
        {"one redex", "((~x.x) y)", "y", 1},
        {"a normal form takes no step", "(~x.(x y))", "(~x.(x y))", 0},
        {"under an abstraction", "(~z.((~x.x) z))", "(~z.z)", 1},
        {"the argument is dropped unreduced", "(($K y) $omega)", "y", 2},
        {"S K K a", "((($S $K) $K) a)", "a", 5},
        // (~x.(x x)) ((~y.y) a): the outer redex first, then each copy.
        {"copies are reduced one by one", "((~x.(x x)) ((~y.y) a))", "(a a)", 3},
        // two two: the inner binder x is renamed where the argument x would be captured.
        {"two two", "($two $two)", "(~x.(~x1.(x (x (x (x x1))))))", 6},
        // The head first, then the arguments from the left.
        {"arguments from the left", "(v (($I a) ($I b)))", "(v (a b))", 2},
    };
    for (const HandCase& c : cases) {
        VrkBuilder b = withLibrary();
        b.program(c.program);
        const TermRun run = runMachine(b.text());
        EXPECT_EQ(run.term, c.normalForm) << c.what;
        EXPECT_EQ(run.steps, c.steps) << c.what;
        EXPECT_EQ(run.reductions, c.steps) << c.what;
        EXPECT_TRUE(run.normalForm) << c.what;
    }
}

TEST(LeftmostSteps, RenamingFollowsTheRules) {
    struct Case {
        const char* program;
        const char* normalForm;
    };
    const Case cases[] = {
        // The argument x is free under ~x: x becomes x1.
        {"(~x.((~y.(~x.(y x))) x))", "(~x.(~x1.(x x1)))"},
        // Renaming x to x1 meets a binder x1 over a free x: that one becomes x2.
        // (The base of x1 is x1.)
        {"(~x.((~y.(~x.(~x1.((y x) x1)))) x))", "(~x.(~x1.(~x11.((x x1) x11))))"},
        // The base is the name up to its first "_"; an empty base is "v".
        {"(~x_3.((~y.(~x_3.(y x_3))) x_3))", "(~x_3.(~x1.(x_3 x1)))"},
        {"(~_u.((~y.(~_u.(y _u))) _u))", "(~_u.(~v1.(_u v1)))"},
        // A Free node named x1 in the argument is avoided too.
        {"(~x.((~y.(~x.(y x))) (x x1)))", "(~x.(~x2.((x x1) x2)))"},
        // A Free node named x is no Variable: nothing is captured, nothing renamed.
        {"((~y.(~x.(y x))) x)", "(~x.(x x))"},
    };
    for (const Case& c : cases) {
        const TermRun run = runMachine(VrkBuilder().program(c.program).text(), kNoLimit, false, true);
        EXPECT_EQ(run.term, c.normalForm) << c.program;
        const RewriterRun reference = runRewriter(VrkBuilder().program(c.program).text(), kNoLimit, true);
        EXPECT_EQ(reference.terms.back(), c.normalForm) << c.program;
    }
}

TEST(LeftmostSteps, TraceShowsEachRedexInBrackets) {
    VrkBuilder b = withLibrary();
    b.program("(~z.(($K z) $omega))");
    const TermRun run = runMachine(b.text(), kNoLimit, true);
    EXPECT_EQ(run.trace, (std::vector<std::string>{"DEBUG [1] (~z.([((~x.(~y.x)) z)] ((~x.(x x)) (~x.(x x)))))",
                                                   "DEBUG [2] (~z.[((~y.z) ((~x.(x x)) (~x.(x x))))])"}));
    EXPECT_EQ(run.term, "(~z.z)");
}

TEST(LeftmostSteps, TraceLineIsCutAroundTheRedex) {
    const std::string longName(200, 'a');
    const std::string line = engine::traceLine(7, longName + " ((~x.x) y) " + longName, 201, 211);
    EXPECT_EQ(line.rfind("DEBUG [7] \u2026", 0), 0u) << line;
    EXPECT_NE(line.find("[((~x.x) y)]"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 3), "\u2026");
    EXPECT_EQ(engine::traceLine(1, "((~x.x) y)", 0, 10), "DEBUG [1] [((~x.x) y)]");
}

TEST(LeftmostSteps, StepLimitStopsAtTheTermReached) {
    VrkBuilder b = withLibrary();
    b.program("($two $two)");
    const RewriterRun reference = runRewriter(b.text(), kNoLimit);
    ASSERT_EQ(reference.terms.size(), 7u);
    for (std::uint64_t limit = 0; limit <= 6; ++limit) {
        const TermRun run = runMachine(b.text(), limit);
        EXPECT_EQ(run.term, reference.terms[limit]) << limit;
        EXPECT_EQ(run.steps, limit);
        EXPECT_EQ(run.normalForm, false);
    }
}

TEST(LeftmostSteps, EveryObjectIsGivenBackAtTheEnd) {
    VrkBuilder b = withLibrary();
    b.program("((($S $K) $K) ($two $two))");
    for (std::uint64_t limit : {std::uint64_t{3}, kNoLimit}) {
        const TermRun run = runMachine(b.text(), limit);
        EXPECT_EQ(run.objectsAfter, run.loadedObjects) << limit;
    }
}

// The machine and the rewriter agree on every step of random programs: the
// trace lines (the whole term and its redex before each step), the term and
// the counts at the end, and the term at step limits along the way.
TEST(LeftmostAgainstRewriter, RandomPrograms) {
    constexpr std::uint64_t kMostSteps = 120;
    int compared = 0;
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        const std::string vrk = RandomProgram(seed).text();
        RewriterRun reference;
        try {
            reference = runRewriter(vrk, kMostSteps, seed % 2 == 0);
        } catch (const TermTooLarge&) {
            continue;
        }
        ++compared;
        const TermRun run = runMachine(vrk, kMostSteps, true, seed % 2 == 0);
        ASSERT_EQ(run.trace, reference.trace) << "seed " << seed << "\n" << vrk;
        ASSERT_EQ(run.term, reference.terms.back()) << "seed " << seed << "\n" << vrk;
        EXPECT_EQ(run.normalForm, reference.normalForm) << seed;
        EXPECT_EQ(run.steps, reference.terms.size() - 1) << seed;
        EXPECT_EQ(run.objectsAfter, run.loadedObjects) << seed;
        const std::uint64_t steps = run.steps;
        for (std::uint64_t limit : {steps / 3, steps / 2, steps > 0 ? steps - 1 : 0}) {
            const TermRun stopped = runMachine(vrk, limit, false, seed % 2 == 0);
            EXPECT_EQ(stopped.term, reference.terms[limit]) << "seed " << seed << " limit " << limit;
        }
    }
    EXPECT_GT(compared, 300);
}

}  // namespace
}  // namespace qel::testing
