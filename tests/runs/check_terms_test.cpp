// SPDX-License-Identifier: GPL-3.0-or-later
// What the window makes of checks without running them: the term a value
// stands for, where two terms part, and which check a console line names.

#include "explorer/model/decoder.h"
#include "explorer/model/term_text.h"
#include "runs/checks/check_lines.h"
#include "runs/checks/term_match.h"

#include <gtest/gtest.h>

namespace qel {
namespace {

using Kind = vrk::CheckValue::Kind;

vrk::CheckValue number(std::uint64_t n) { return {Kind::Number, n, false, {}}; }
vrk::CheckValue boolean(bool b) { return {Kind::Boolean, 0, b, {}}; }
vrk::CheckValue list(std::vector<vrk::CheckValue> items) { return {Kind::List, 0, false, std::move(items)}; }
vrk::CheckValue pair(vrk::CheckValue a, vrk::CheckValue b) {
    return {Kind::Pair, 0, false, {std::move(a), std::move(b)}};
}

engine::TermSnapshot term(const char* text) {
    std::optional<engine::TermSnapshot> parsed = explorer::parseTerm(text);
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(engine::TermSnapshot{});
}

// The term of each value is that value to the check and to the decoder, and
// has the shape of its encoding.
TEST(CheckTerms, AValuesTermStandsForIt) {
    const std::vector<std::pair<vrk::CheckValue, const char*>> cases = {
        {number(0), "(~f.(~x.x))"},
        {number(3), "(~f.(~x.(f (f (f x)))))"},
        {boolean(true), "(~t.(~f.t))"},
        {boolean(false), "(~t.(~f.f))"},
        {list({}), "(~c.(~n.n))"},
        {list({number(1), boolean(true)}), "(~c.(~n.((c (~f.(~x.(f x)))) ((c (~t.(~f.t))) n))))"},
        {pair(number(2), list({boolean(false)})), "(~s.((s (~f.(~x.(f (f x))))) (~c.(~n.((c (~t.(~f.f))) n)))))"},
    };
    for (const auto& [value, text] : cases) {
        const std::optional<engine::TermSnapshot> built = valueTerm(value, 1000);
        ASSERT_TRUE(built) << vrk::valueText(value);
        EXPECT_EQ(explorer::renderText(*built).text, text);
        EXPECT_TRUE(standsFor(*built, value)) << text;
        EXPECT_EQ(explorer::decode(*built), vrk::valueText(value));
        EXPECT_FALSE(firstDifference(*built, term(text))) << text;
    }
    // Too many nodes: none, and a huge number is refused at once.
    EXPECT_FALSE(valueTerm(number(3), 5));
    EXPECT_TRUE(valueTerm(number(3), 10));
    EXPECT_FALSE(valueTerm(number(std::uint64_t(1) << 62), 1'000'000));
    EXPECT_FALSE(valueTerm(list({number(1), number(100)}), 50));
}

TEST(CheckTerms, WhereTwoTermsPart) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<std::uint32_t> at;
    };
    const Case cases[] = {
        {"(~x.(x y))", "(~z.(z y))", std::nullopt},  // bound names do not count
        {"(~f.(~x.(f x)))", "(~f.(~x.(f (f x))))", 4},
        {"(~x.(~y.x))", "(~x.(~y.y))", 2},  // bound elsewhere
        {"(~x.a)", "(~x.b)", 1},            // free names count
        {"(a b)", "(~x.x)", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstDifference(term(c.a), term(c.b)), c.at) << c.a << " / " << c.b;
        EXPECT_EQ(sameUpToBoundNames(term(c.a), term(c.b)), !c.at) << c.a << " / " << c.b;
    }
    EXPECT_EQ(firstDifference(engine::TermSnapshot{}, term("x")), 0u);
}

// A check's line names its test file by the nearest heading above it.
TEST(CheckLines, TheHeadingAboveNamesTheChecksFile) {
    const std::vector<std::string> console = {
        "/w/a.lct:",          "'/w/a.lct' (3,7): warning: _y is never used",     "PASS line 4: _I = _I (0 steps)",
        "/w/b.lct:",          "FAIL line 12: _pair _1 _2 == (2, 1): got (1, 2)", "FAIL line 9 of nothing",
        "2 passed, 1 failed",
    };
    const std::pair<std::size_t, std::optional<CheckPlace>> cases[] = {
        {2, CheckPlace{"/w/a.lct", 4}},
        {4, CheckPlace{"/w/b.lct", 12}},
        {0, std::nullopt},  // a heading
        {1, std::nullopt},  // a compiler message, which the console reads itself
        {5, std::nullopt},
        {6, std::nullopt},
    };
    for (const auto& [last, place] : cases) {
        const std::vector<std::string> lines(console.begin(), console.begin() + std::ptrdiff_t(last) + 1);
        EXPECT_EQ(placeOfCheckLine(lines), place) << console[last];
    }
    EXPECT_EQ(placeOfCheckLine({"PASS line 4: _I = _I (0 steps)"}), std::nullopt);  // no heading
    EXPECT_EQ(placeOfCheckLine({}), std::nullopt);
    // The lines the checks write are the lines it reads.
    vrk::CheckItem check;
    check.pos = {7, 1};
    check.text = "_fact _3 == 6";
    CheckResult failed;
    failed.detail = "got 5";
    EXPECT_EQ(placeOfCheckLine({testFileHeading("/w/c.lct"), checkLine(check, failed)}), (CheckPlace{"/w/c.lct", 7}));
}

}  // namespace
}  // namespace qel
