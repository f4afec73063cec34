// SPDX-License-Identifier: GPL-3.0-or-later
// The step view's data: which redexes a term has and which is the leftmost
// outermost, the marks before and after a step, steps picked by hand, Back,
// and the bounds of what a session steps and keeps.

#include "explorer/model/step_session.h"
#include "explorer/model/term_text.h"

#include <gtest/gtest.h>

namespace qel::explorer {
namespace {

engine::TermSnapshot parsed(const char* text) {
    std::optional<engine::TermSnapshot> term = parseTerm(text);
    EXPECT_TRUE(term) << text;
    return term.value_or(engine::TermSnapshot{});
}

std::string textOf(const engine::TermSnapshot& term) { return renderText(term).text; }

// The text of each node listed.
std::vector<std::string> texts(const engine::TermSnapshot& term, const std::vector<std::uint32_t>& nodes) {
    std::vector<std::string> out;
    out.reserve(nodes.size());
    for (std::uint32_t n : nodes)
        out.push_back(renderText(term, {}, n).text);
    return out;
}

// (~x.(x x)) ((~y.y) a): the outer redex is the leftmost outermost, the
// argument holds the other one.
constexpr const char* kDuplicate = "((~x.(x x)) ((~y.y) a))";

TEST(StepSession, RedexesAndTheirMarks) {
    StepSession session(parsed(kDuplicate));
    const engine::TermSnapshot& t = session.current();
    ASSERT_EQ(texts(t, session.redexes()), (std::vector<std::string>{kDuplicate, "((~y.y) a)"}));
    const RedexMarks m = session.marks(session.redexes().front());
    EXPECT_EQ(renderText(t, {}, m.abstraction).text, "(~x.(x x))");
    EXPECT_EQ(renderText(t, {}, m.argument).text, "((~y.y) a)");
    EXPECT_EQ(texts(t, m.boundOccurrences), (std::vector<std::string>{"x", "x"}));
    // A click on a picks the innermost redex around it; one on x the outer one.
    EXPECT_EQ(session.redexAround(t.nodes.size() - 1), session.redexes()[1]);
    EXPECT_EQ(session.redexAround(m.boundOccurrences[0]), session.redexes()[0]);
    EXPECT_FALSE(StepSession(parsed("(~x.(x y))")).redexAround(1));
    // A node that is no redex (a leaf, an abstraction) has nothing to mark.
    for (std::uint32_t leaf : {static_cast<std::uint32_t>(t.nodes.size() - 1), m.abstraction}) {
        const RedexMarks none = session.marks(leaf);
        EXPECT_EQ(none.redex, leaf);
        EXPECT_EQ(none.abstraction, 0u);
        EXPECT_TRUE(none.boundOccurrences.empty());
    }
}

TEST(StepSession, LeftmostStepMarksTheCopies) {
    StepSession session(parsed(kDuplicate));
    ASSERT_TRUE(session.step());
    const StepRecord& s = session.history().back();
    EXPECT_EQ(textOf(*s.after), "(((~y.y) a) ((~y.y) a))");
    EXPECT_EQ(texts(*s.after, s.copies), (std::vector<std::string>{"((~y.y) a)", "((~y.y) a)"}));
    EXPECT_NE(s.copies[0], s.copies[1]);
    EXPECT_FALSE(s.handChosen);
    EXPECT_TRUE(s.leftmost);
    EXPECT_EQ(s.number, 1u);
    EXPECT_EQ(session.steps(10), 2u);
    EXPECT_TRUE(session.normalForm());
    EXPECT_EQ(textOf(session.current()), "(a a)");
    EXPECT_FALSE(session.step());
}

TEST(StepSession, HandChosenStepAndBack) {
    StepSession session(parsed(kDuplicate));
    const std::uint32_t inner = session.redexes()[1];
    ASSERT_TRUE(session.choose(inner));
    const StepRecord& s = session.history().back();
    EXPECT_TRUE(s.handChosen);
    EXPECT_FALSE(s.leftmost);
    EXPECT_EQ(textOf(*s.after), "((~x.(x x)) a)");
    EXPECT_EQ(texts(*s.after, {s.result}), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(session.choose(0 + 1)) << "an abstraction is no redex";
    ASSERT_TRUE(session.back());
    EXPECT_EQ(textOf(session.current()), kDuplicate);
    EXPECT_TRUE(session.history().empty());
    EXPECT_EQ(session.stepsTaken(), 0u);
    EXPECT_FALSE(session.back());
}

TEST(StepSession, RenamesAsTheStrategyDoes) {
    StepSession session(parsed("(~x.((~y.(~x.(y x))) x))"));
    ASSERT_TRUE(session.step());
    EXPECT_EQ(textOf(session.current()), "(~x.(~x1.(x x1)))");
}

TEST(StepSession, BoundsOfWhatIsSteppedAndKept) {
    StepLimits small;
    small.nodes = 4;
    StepSession tooLarge(parsed(kDuplicate), small);
    EXPECT_FALSE(tooLarge.cannotStep().empty());
    EXPECT_FALSE(tooLarge.step());

    // (~x.(x x x)) (~x.(x x x)) grows at every step; a history of a few
    // hundred bytes keeps only the latest steps.
    StepLimits shortMemory;
    shortMemory.bytes = 2000;
    StepSession growing(parsed("((~x.((x x) x)) (~x.((x x) x)))"), shortMemory);
    EXPECT_EQ(growing.steps(8), 8u);
    EXPECT_LT(growing.history().size(), 8u);
    EXPECT_EQ(growing.history().back().number, 8u);
    while (growing.back()) {
    }
    EXPECT_GT(growing.stepsTaken(), 0u);
}

}  // namespace
}  // namespace qel::explorer
