// SPDX-License-Identifier: GPL-3.0-or-later
// Summaries tell exactly which Variables a working term leaves free, however
// many there are, and the shared name sets behind them stay canonical: one id
// per set, whatever order built it.

#include "engine/term_summary.h"
#include "engine/name_sets.h"
#include "support/loaded_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace qel::testing {
namespace {

using engine::NameId;
using engine::NameSetId;
using engine::NameSets;
using engine::Node;
using engine::NodeKind;

// Working terms built and summarised bottom-up, as a substitution builds them.
struct WorkingTerms {
    LoadedProgram e{"@ADR 1\n@DCL 0\n@PRG\n1 #@VAR z\n"};

    NameId name(const std::string& text) { return e.graph.names.intern(text); }
    Node* variable(NameId n) { return e.graph.createVariable(n, 0, 0); }
    Node* apply(Node* left, Node* right) {
        Node* made = e.graph.createHeldApplication(left, right);
        engine::summarise(e.graph, made);
        return made;
    }
    Node* bind(NameId n, Node* body) {
        Node binder{};
        binder.kind = NodeKind::Abstraction;
        binder.name = n;
        Node* made = e.graph.createWorking(&binder);
        made->left = body;
        engine::summarise(e.graph, made);
        return made;
    }
    // v1 v2 ... vk applied left to right (a lone variable wrapped as v1 v1).
    Node* spine(const std::vector<NameId>& names) {
        Node* term = variable(names.front());
        if (names.size() == 1)
            return apply(term, variable(names.front()));
        for (std::size_t i = 1; i < names.size(); ++i)
            term = apply(term, variable(names[i]));
        return term;
    }
};

TEST(TermSummary, FreeVariablesStayExactPastAFewAndPastMany) {
    struct Case {
        const char* title;
        int names;  // v1..vN free in the spine
        int bound;  // then v1..vB bound around it, innermost first
    };
    const Case cases[] = {
        {"one", 1, 0},
        {"two", 2, 0},
        {"three", 3, 0},
        {"four", 4, 0},
        {"five", 5, 0},
        {"forty", 40, 0},
        {"five, two bound", 5, 2},
        {"forty, thirty-eight bound", 40, 38},
        {"forty, all bound", 40, 40},
    };
    for (const Case& c : cases) {
        WorkingTerms t;
        std::vector<NameId> names;
        for (int i = 1; i <= c.names + 3; ++i)
            names.push_back(t.name("v" + std::to_string(i)));
        Node* term = t.spine({names.begin(), names.begin() + c.names});
        for (int i = 0; i < c.bound; ++i)
            term = t.bind(names[static_cast<std::size_t>(i)], term);
        ASSERT_TRUE(engine::tellsFreeVariables(t.e.graph, term)) << c.title;
        for (int i = 0; i < c.names + 3; ++i) {
            const bool free = i >= c.bound && i < c.names;
            const NameId n = names[static_cast<std::size_t>(i)];
            EXPECT_EQ(engine::leavesVariableFree(t.e.graph, term, n), free) << c.title << ", v" << i + 1;
            EXPECT_EQ(engine::unchangedBySubstitution(t.e.graph, term, n), !free) << c.title << ", v" << i + 1;
        }
    }
}

TEST(TermSummary, ACombinationOfManyFreeVariablesJoinsBothPartsExactly) {
    // Two large parts that overlap, and an abstraction that binds one name
    // of each side.
    WorkingTerms t;
    std::vector<NameId> names;
    for (int i = 1; i <= 30; ++i)
        names.push_back(t.name("v" + std::to_string(i)));
    Node* left = t.spine({names.begin(), names.begin() + 20});
    Node* right = t.spine({names.begin() + 10, names.end()});
    Node* term = t.bind(names[25], t.bind(names[3], t.apply(left, right)));
    for (int i = 0; i < 30; ++i) {
        const bool free = i != 3 && i != 25;
        EXPECT_EQ(engine::leavesVariableFree(t.e.graph, term, names[static_cast<std::size_t>(i)]), free) << i;
    }
    EXPECT_FALSE(engine::leavesVariableFree(t.e.graph, term, t.name("w")));
}

TEST(TermSummary, FullNameSetsLeaveNamesUntoldButNeverWrong) {
    // Once the graph has made all the sets it may, a term that needs a new
    // one no longer tells its names, and substitutions rebuild it; a term of
    // a few names still tells them.
    WorkingTerms t;
    std::vector<NameId> names;
    for (int i = 1; i <= 5; ++i)
        names.push_back(t.name("v" + std::to_string(i)));
    for (NameId n = 1'000'000; !t.e.graph.nameSets.isFull(); ++n)
        t.e.graph.nameSets.single(n);
    Node* many = t.spine(names);
    EXPECT_FALSE(engine::tellsFreeVariables(t.e.graph, many));
    EXPECT_FALSE(engine::unchangedBySubstitution(t.e.graph, many, t.name("w")));
    Node* above = t.bind(names[0], t.apply(many, t.variable(names[1])));
    EXPECT_FALSE(engine::unchangedBySubstitution(t.e.graph, above, t.name("w")));
    Node* few = t.spine({names[0], names[1]});
    ASSERT_TRUE(engine::tellsFreeVariables(t.e.graph, few));
    EXPECT_TRUE(engine::unchangedBySubstitution(t.e.graph, few, names[2]));
    EXPECT_FALSE(engine::unchangedBySubstitution(t.e.graph, few, names[1]));
}

TEST(NameSets, EqualSetsShareOneIdWhateverBuiltThem) {
    NameSets sets;
    std::vector<NameId> names;
    for (NameId n = 1; n <= 300; n += 3)
        names.push_back(n);
    auto byAdding = [&](const std::vector<NameId>& order) {
        NameSetId set = NameSets::kEmpty;
        for (NameId n : order)
            set = sets.unite(set, sets.single(n));
        return set;
    };
    const NameSetId ascending = byAdding(names);
    std::vector<NameId> order = names;
    std::reverse(order.begin(), order.end());
    EXPECT_EQ(byAdding(order), ascending);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    EXPECT_EQ(byAdding(order), ascending);
    // Two overlapping halves united, and names added twice.
    const std::vector<NameId> low(names.begin(), names.begin() + 60);
    const std::vector<NameId> high(names.begin() + 40, names.end());
    EXPECT_EQ(sets.unite(byAdding(high), byAdding(low)), ascending);
    EXPECT_EQ(sets.unite(ascending, byAdding(low)), ascending);

    EXPECT_EQ(sets.size(ascending), names.size());
    std::vector<NameId> listed;
    sets.forEach(ascending, [&](NameId n) { listed.push_back(n); });
    EXPECT_EQ(listed, names);
    for (NameId n = 0; n <= 301; ++n)
        EXPECT_EQ(sets.contains(ascending, n), n % 3 == 1 && n < 300) << n;
}

TEST(NameSets, RemovingANameGivesTheSetBuiltWithoutIt) {
    NameSets sets;
    const std::set<NameId> all = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    auto build = [&](const std::set<NameId>& names) {
        NameSetId set = NameSets::kEmpty;
        for (NameId n : names)
            set = sets.unite(sets.single(n), set);
        return set;
    };
    const NameSetId whole = build(all);
    for (NameId n : all) {
        std::set<NameId> rest = all;
        rest.erase(n);
        EXPECT_EQ(sets.without(whole, n), build(rest)) << n;
    }
    EXPECT_EQ(sets.without(whole, 4), whole);
    NameSetId emptied = whole;
    for (NameId n : all)
        emptied = sets.without(emptied, n);
    EXPECT_EQ(emptied, NameSets::kEmpty);
    EXPECT_EQ(sets.size(emptied), 0u);
}

}  // namespace
}  // namespace qel::testing
