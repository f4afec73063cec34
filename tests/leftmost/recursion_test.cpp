// SPDX-License-Identifier: GPL-3.0-or-later
// Recursions that the pass-based normal order never finishes (it unfolds
// _Y inside the branch a conditional throws away) end under leftmost
// outermost with their normal forms.

#include "compile_support.h"
#include "support/leftmost_runs.h"

#include <gtest/gtest.h>

namespace qel::testing {
namespace {

struct Recursion {
    const char* what;
    const char* definitions;
    const char* program;
    const char* normalForm;
    std::uint64_t steps;  // 0: not checked
};

// Scott numerals: zero is ~z s. z, the successor of n is ~z s. s n.
constexpr const char* kScott =
    "define _szero = ~z s. z\n"
    "define _ssucc = ~n z s. s n\n"
    "define _sadd = _Y (~add m n. m n (~p. _ssucc (add p n)))\n"
    "define _smul = _Y (~mul m n. m _szero (~p. _sadd n (mul p n)))\n"
    "define _s2 = _ssucc (_ssucc _szero)\n"
    "define _s3 = _ssucc _s2\n";

std::string scottNumeral(int n) {
    std::string term = "(~z.(~s.z))";
    for (int i = 0; i < n; ++i)
        term.insert(0, "(~z.(~s.(s ").append(")))");
    return term;
}

TEST(LeftmostRecursion, EndsWithTheNormalForm) {
    const std::string scottSix = scottNumeral(6);
    const Recursion cases[] = {
        {"a branch thrown away unfolds nothing", "define _g = _Y (~g a. _eq a _0 _5 (_leq a _1 (g a) (g _0)))\n",
         "_g _2", "(~f.(~x.(f (f (f (f (f x)))))))", 64},
        {"gcd by subtraction", "define _gcd = _Y (~gcd m n. _iszero n m (_leq n m (gcd (_sub m n) n) (gcd n m)))\n",
         "_gcd _6 _4", "(~f.(~x.(f (f x))))", 0},
        {"Scott numerals multiplied", kScott, "_smul _s2 _s3", scottSix.c_str(), 0},
    };
    vrk::testing::ScratchFolder folder;
    for (const Recursion& c : cases) {
        const std::string source = std::string("include \"std.lcl\"\n") + c.definitions + "program " + c.program + "\n";
        const vrk::testing::CompileResult compiled = vrk::testing::compileFile(folder.write("recursion.lcp", source));
        ASSERT_FALSE(compiled.compiled.empty()) << compiled.messages;
        const TermRun run = runMachine(compiled.compiled, 10'000'000);
        EXPECT_TRUE(run.normalForm) << c.what;
        EXPECT_EQ(run.term, c.normalForm) << c.what;
        if (c.steps) {
            EXPECT_EQ(run.steps, c.steps) << c.what;
        }
        EXPECT_EQ(run.objectsAfter, run.loadedObjects) << c.what;
    }
}

}  // namespace
}  // namespace qel::testing
