// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary bytes and mutated programs never crash or hang the compiler, and
// whatever it writes is a file the loader accepts.

#include "compile_support.h"
#include "vrk_reader.h"

#include <gtest/gtest.h>

#include <random>

namespace vrk::testing {
namespace {

// Feeds the compiler damaged and oversized sources and judges only whether the outcome is sound; a
// crash or hang would stop the test program itself. Mutations of this seed program and plain
// random bytes draw from one generator with a fixed seed, so any added or removed draw changes all
// later inputs. Each outcome goes to expectSoundOutcome(), which relies on no output being left
// from an earlier compile.
const char* const kSeedProgram =
    "include \"std.lcl\" // the whole library\n"
    "define _fact = _Y (~self n. _iszero n _1 (_mul n (self (_pred n))))\n"
    "define _pairs = \\p. _pair (_snd p) ('note' _succ (_snd p));\n"
    "program _fact (_add _1 _2) (~x y. y x x) free\n";

std::string mutate(std::string text, std::mt19937& random) {
    static const std::string alphabet = "~\\.()=;_\"'/ \n\rxyz_a1definclu program";
    std::uniform_int_distribution<int> edits(1, 6);
    // The emptiness test protects the next line, where size() - 1 would wrap around for an empty
    // text.
    for (int n = edits(random); n > 0 && !text.empty(); --n) {
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(random);
        switch (random() % 4) {
        // Removes 1 to 8 characters; erase() stops at the end of the text, so a position near it
        // is fine.
        case 0: text.erase(at, 1 + random() % 8); break;
        case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 2: text[at] = static_cast<char>(random() % 256); break;
        // substr() makes a copy first, so inserting a piece of the text into itself works. The
        // piece has at most 11 characters and may be empty.
        default: text.insert(at, text.substr(random() % text.size(), random() % 12)); break;
        }
    }
    return text;
}

std::string randomBytes(std::mt19937& random) {
    std::string text(random() % 200, '\0');
    for (char& c : text)
        c = static_cast<char>(random() % 256);
    return text;
}

// Either an error status with nothing written, or a file the reader accepts.
void expectSoundOutcome(const CompileResult& result, const std::string& source) {
    ASSERT_TRUE(result.status == 0 || result.status == 1) << result.status << " for:\n" << source;
    if (result.status == 0) {
        ASSERT_NO_THROW(VrkReader{result.compiled}) << source;
    } else {
        // Holds only if the caller removed any older output first.
        ASSERT_FALSE(exists(result.vrkPath)) << source;
    }
}

TEST(Fuzz, MutatedProgramsAndRandomBytes) {
    ScratchFolder folder;
    std::mt19937 random(20240517);
    for (int i = 0; i < 3000; ++i) {
        // One source in three is random bytes: 1000 of the 3000.
        std::string source = (i % 3 == 0) ? randomBytes(random) : mutate(kSeedProgram, random);
        std::filesystem::remove(folder.path("main.vrk"));
        CompileResult result = compileText(folder, source);
        expectSoundOutcome(result, source);
        // A failed ASSERT in the helper returns only from the helper, so the loop has to stop
        // itself.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(Fuzz, DeepAndLongTermsAreHandled) {
    ScratchFolder folder;
    std::string longApplication = "program f";
    for (int i = 0; i < 200000; ++i)
        longApplication += " x";
    // Too deep for the test's recursive reader; the header tells enough.
    CompileResult application = compileText(folder, longApplication);
    ASSERT_EQ(application.status, 0);
    // f and 200000 x make 200001 variables, joined by 200000 applications: 400001 nodes.
    EXPECT_EQ(application.compiled.rfind("@ADR 400001 nodes\n", 0), 0u);
    std::string lambdas = "program ";
    for (int i = 0; i < 5000; ++i)
        lambdas += "~x. ";
    lambdas += "x";
    CompileResult renamed = compileText(folder, lambdas);
    ASSERT_EQ(renamed.status, 0) << renamed.messages.substr(0, 500);
    // The nested binders share one name and need 5000 different ones: x and x_1 to x_4999.
    EXPECT_NE(renamed.compiled.find("@ABS x_4999\n"), std::string::npos);
    // The compiles above succeeded and left their output here.
    std::filesystem::remove(folder.path("main.vrk"));
    expectSoundOutcome(compileText(folder, "program " + std::string(100000, '(')), "open parentheses");
}

}  // namespace
}  // namespace vrk::testing
