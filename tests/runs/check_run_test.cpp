// SPDX-License-Identifier: GPL-3.0-or-later
// Each kind of check passing and failing, run in the interpreter as qel
// --check runs them: the verdict, and what a failure says.

#include "runs/checks/check_run.h"

#include "compiler/test_compile.h"
#include "runs/checks/check_lines.h"

#include "../support/scratch_folder.h"

#include <gtest/gtest.h>

#include "explorer/model/decoder.h"
#include "explorer/model/term_text.h"

#include <sstream>
#include <thread>

namespace qel {
namespace {

struct Case {
    std::string check;  // one line of a test file that includes std.lcl and _fact
    bool passes;
    std::string detail;  // the failure's detail, or its start when it ends in "..."
};

// The first check of `lines` after the test file's head, run with `settings`.
std::vector<CheckResult> runChecks(const std::vector<std::string>& lines, const CheckSettings& settings,
                                   CheckStop* stop = nullptr) {
    qel::testing::ScratchFolder folder;
    std::string text = "include \"std.lcl\"\ndefine _fact = _Y (~self n. _iszero n _1 (_mul n (self (_pred n))))\n";
    for (const std::string& line : lines)
        text += line + "\n";
    std::ostringstream messages;
    vrk::Diagnostics diagnostics(messages, false);
    const vrk::TestCompile compile =
        vrk::compileTestFile({folder.write("t.lct", text), {}, std::nullopt}, {}, {QEL_TEST_LIBRARY_DIR}, diagnostics);
    EXPECT_TRUE(compile.compiled) << messages.str();
    std::vector<CheckResult> results;
    for (std::size_t i = 0; i < compile.checks.size(); ++i)
        results.push_back(runCheck(compile.file.checks[i], compile.checks[i], settings, "t", stop));
    return results;
}

void expectResults(const std::vector<Case>& cases, const CheckSettings& settings) {
    std::vector<std::string> lines;
    lines.reserve(cases.size());
    for (const Case& c : cases)
        lines.push_back(c.check);
    const std::vector<CheckResult> results = runChecks(lines, settings);
    ASSERT_EQ(results.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(results[i].passed, c.passes) << c.check << ": " << results[i].detail;
        if (c.detail.ends_with("..."))
            EXPECT_EQ(results[i].detail.substr(0, c.detail.size() - 3), c.detail.substr(0, c.detail.size() - 3))
                << c.check;
        else
            EXPECT_EQ(results[i].detail, c.detail) << c.check;
    }
}

CheckSettings defaults() {
    CheckSettings settings;
    settings.run.outputFile = false;
    return settings;
}

TEST(CheckRun, EqualNormalForms) {
    expectResults(
        {
            {"check _add _2 _3 = _5", true, ""},
            // Names of bound variables do not count: applicative order renames.
            {"check [applicative] _exp _2 _3 = _8", true, ""},
            {"check ~x. x y = ~z. z y", true, ""},
            {"check _pred _0 = _1", false, "got (~f.(~x.x)), retranslated _0"},
            {"check ~x y. x = ~x y. y", false, "got (~x.(~y.x)), retranslated (~x.(~y.x))"},
            {"check ~x. a = ~x. b", false, "got (~x.a), retranslated (~x.a)"},
            // Leftmost outermost finds the normal form that applicative order misses.
            {"check _K _I _omega = _I", true, ""},
            {"check [applicative] _K _I _omega = _I", false, "no normal form within 10000 steps"},
            {"check _I = _omega", false, "the expected term: no normal form within 10000 steps"},
        },
        defaults());
}

TEST(CheckRun, ValuesOfNormalForms) {
    expectResults(
        {
            {"check _fact _3 == 6", true, ""},
            {"check _false == 0", true, ""},  // one term, three readings
            {"check _nil == []", true, ""},
            {"check _cons _1 (_cons _true _nil) == [1, true]", true, ""},
            {"check _pair _2 (_pair _false _nil) == (2, (false, []))", true, ""},
            {"check _mul _2 _3 == 5", false, "got 6"},
            {"check _pair _1 _2 == (2, 1)", false, "got (1, 2)"},
            {"check _cons _1 _nil == [1, 2]", false, "got [1]"},
            {"check _I == 1", false, "got (~x.x), retranslated _I, which is no value"},
            {"check ~f x. f y == 1", false, "got (~f.(~x.(f y))), retranslated (~f.(~x.(f y))), which is no value"},
        },
        defaults());
}

TEST(CheckRun, DivergenceAndLimits) {
    expectResults(
        {
            {"check _omega diverges", true, ""},
            {"check _Y _I diverges", true, ""},
            {"check _I _I diverges", false, "has a normal form: got (~x.x), retranslated _I"},
            {"check [steps 50] _fact _3 == 6", false, "no normal form within 50 steps"},
            // A normal form reached by the last step the limit allows counts.
            {"check [steps 6] _add _1 _1 == 2", true, ""},
            {"check [steps 5] _add _1 _1 == 2", false, "no normal form within 5 steps"},
            {"check [steps 6] _add _1 _1 diverges", false, "has a normal form: got (~f.(~x.(f (f x))))"},
            {"check [steps 0] _1 = _1", true, ""},
            {"check [objects 100] _fact _3 == 6", false, "the object budget of 100 ran out after 0 steps"},
            {"check [normal, objects 5000] _fact _3 == 6", true, ""},
            // Broken off at a term whose parts share each other, so that it
            // stands for more nodes than could ever be visited one by one.
            {"check [steps 200] _Y (~self x. self (_cons x x)) _4 == 16", false, "no normal form within 200 steps"},
        },
        defaults());
}

// The step limit and the object budget of the settings hold where a check
// names none; the steps reported are those of the reduction alone.
TEST(CheckRun, LimitsOfTheSettings) {
    CheckSettings settings = defaults();
    settings.run.maxSteps = 500;
    const std::vector<CheckResult> results =
        runChecks({"check _fact _3 == 6", "check [steps 2000] _fact _3 == 6"}, settings);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].detail, "no normal form within 500 steps");
    EXPECT_TRUE(results[1].passed);
    EXPECT_EQ(results[1].steps, 646u);
    EXPECT_EQ(checkLine(vrk::CheckItem{{7, 1}, {}, vrk::CheckRelation::Value, {}, {}, {}, "_fact _3 == 6"}, results[1]),
              "PASS line 7: _fact _3 == 6 (646 steps)");
}

// An object budget larger than the memory given to a check holds is cut down
// to what it holds, and a run that reaches that says so.
TEST(CheckRun, AnObjectBudgetIsCutDownToTheMemory) {
    CheckSettings settings = defaults();
    settings.memoryBytes = kCheckBaseBytes + 2000 * kCheckBytesPerObject;
    const std::vector<CheckResult> results = runChecks({"check [objects 100000] _omega diverges",
                                                        "check [objects 1000000] _Y (~self x. self (_succ x)) _0 == 0",
                                                        "check [objects 1500] _Y (~self x. self (_succ x)) _0 == 0"},
                                                       settings);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].passed);
    EXPECT_TRUE(results[1].detail.starts_with("the memory ran out after ")) << results[1].detail;
    EXPECT_TRUE(results[1].detail.ends_with(
        ": this machine holds 2000 objects for the check, fewer than its object budget of 1000000"))
        << results[1].detail;
    EXPECT_TRUE(results[2].detail.starts_with("the object budget of 1500 ran out after ")) << results[2].detail;
    EXPECT_EQ(checkMemory(vrk::CheckItem{}, settings), settings.memoryBytes);
}

// A run without end is stopped at the time limit; the check then fails, or,
// asking for divergence, passes.
TEST(CheckRun, TheTimeLimitStopsARun) {
    CheckSettings settings = defaults();
    settings.timeLimit = std::chrono::milliseconds(100);
    const std::vector<CheckResult> results = runChecks({"check [steps 18446744073709551615] _omega = _I",
                                                        "check [steps 18446744073709551615] _omega diverges"},
                                                       settings);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].detail.substr(0, 41), "stopped at the time limit of 100 ms after");
    EXPECT_TRUE(results[1].passed);
}

// A stop ends the check that runs and those after it without a verdict:
// an endless check that asks for divergence must not pass for being cut off.
TEST(CheckRun, AStopLeavesChecksWithoutVerdict) {
    CheckSettings settings = defaults();
    settings.timeLimit = std::chrono::hours(1);
    CheckStop stop;
    std::vector<CheckResult> results;
    std::thread checks([&] {
        results = runChecks({"check [steps 18446744073709551615] _omega diverges", "check _I = _I"}, settings, &stop);
    });
    // Stopped while it runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(stop.running());
    stop.requestStop();
    checks.join();
    ASSERT_EQ(results.size(), 2u);
    for (const CheckResult& result : results) {
        EXPECT_TRUE(result.stopped);
        EXPECT_FALSE(result.passed);
    }
    EXPECT_FALSE(runChecks({"check _I = _I"}, defaults()).front().stopped);
}

// A failed check keeps what the window shows beside each other; a passed one
// keeps nothing.
TEST(CheckRun, AFailedCheckKeepsTheTermsItCompared) {
    struct Kept {
        const char* check;
        const char* got;  // decoded, or the text of a term that is no value
        bool gotNormalForm;
        const char* expected;  // decoded; "" for none
    };
    const Kept cases[] = {
        {"check _pred _0 = _1", "0", true, "1"},
        {"check _mul _2 _3 == 5", "6", true, "5"},
        {"check _pair _1 _2 == (2, [true])", "(1, 2)", true, "(2, [true])"},
        {"check _I _I diverges", "(~x.x)", true, ""},
        {"check [steps 50] _fact _3 == 6", nullptr, false, "6"},
        {"check _I = _omega", "(~x.x)", true, ""},
    };
    CheckSettings settings = defaults();
    settings.keepTerms = true;
    std::vector<std::string> lines;
    for (const Kept& c : cases)
        lines.push_back(c.check);
    lines.push_back("check _I = _I");
    const std::vector<CheckResult> results = runChecks(lines, settings);
    ASSERT_EQ(results.size(), lines.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Kept& c = cases[i];
        const CheckResult& r = results[i];
        ASSERT_FALSE(r.passed) << c.check;
        ASSERT_TRUE(r.got) << c.check;
        EXPECT_EQ(r.gotNormalForm, c.gotNormalForm) << c.check;
        if (c.got) {
            const std::optional<std::string> value = explorer::decode(*r.got);
            EXPECT_EQ(value ? *value : explorer::renderText(*r.got).text, c.got) << c.check;
        }
        EXPECT_EQ(r.expected ? explorer::decode(*r.expected).value_or("?") : "", c.expected) << c.check;
    }
    EXPECT_TRUE(results.back().passed);
    EXPECT_FALSE(results.back().got || results.back().expected);
}

}  // namespace
}  // namespace qel
