// SPDX-License-Identifier: GPL-3.0-or-later
// The term graph's sharing discipline: copies share registered structure,
// releases stop at it, reduction never changes it, and the object count
// follows every node built and destroyed.

#include "engine/term_graph.h"
#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/reduction.h"
#include "support/loaded_program.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qel::testing {
namespace {

using Engine = LoadedProgram;

TEST(TermGraph, SizeCountsPointersAndFollowsThem) {
    VrkBuilder program;
    program.declare("I", "(~x.x)").program("((~x.(x y)) $I)");
    Engine e(program);
    EXPECT_EQ(e.graph.size(e.program()->left), 4);
    EXPECT_EQ(e.graph.size(e.program()), 1 + 4 + 1 + 2);

    // Pointers to pointers, a target used twice, and targets inside other
    // terms, met first through a pointer or first through their own term.
    struct Case {
        const char* title;
        std::string file;
        std::int64_t programSize, firstDeclarationSize;
    };
    const Case cases[] = {
        {"chain",
         "@ADR 9\n@DCL 3\n@DEC a\n1 #@ABS x\n.\n2 #@VAR x\n)\n@DEC b\n3 #@COM (\n4 #@PTR 1\n5 #@PTR 1\n)\n"
         "@DEC c\n6 #@COM (\n7 #@PTR 3\n8 #@PTR 3\n)\n@PRG\n9 #@PTR 6\n",
         18, 2},
        {"inner_target_in_its_term_first",
         "@ADR 6\n@DCL 1\n@DEC d\n1 #@COM (\n2 #@ABS x\n.\n3 #@VAR x\n)\n4 #@PTR 2\n)\n@PRG\n5 #@PTR 1\n", 7, 6},
        {"inner_target_through_a_pointer_first",
         "@ADR 6\n@DCL 1\n@DEC d\n1 #@PTR 3\n@PRG\n2 #@COM (\n3 #@ABS y\n.\n4 #@PTR 6\n)\n5 #@ABS z\n.\n6 #@VAR "
         "z\n)\n)\n",
         6, 4},
        {"target_with_a_variable_bound_outside",
         "@ADR 6\n@DCL 1\n@DEC d\n1 #@ABS z\n.\n2 #@COM (\n3 #@ABS y\n.\n4 #@VAR z\n)\n5 #@PTR 3\n)\n)\n@PRG\n6 #@PTR "
         "1\n",
         8, 7},
    };
    for (const Case& c : cases) {
        Engine fresh(c.file);
        EXPECT_EQ(fresh.graph.size(fresh.program()), c.programSize) << c.title;
        EXPECT_EQ(fresh.graph.size(fresh.declaration(0)), c.firstDeclarationSize) << c.title;
        // Sizes measured after walks that stamped the loaded nodes.
        Engine stamped(c.file);
        for (const engine::DeclarationEntry& entry : stamped.graph.declarations)
            stamped.reducer.occursFree(entry.term, engine::NameId{0});  // a name no abstraction binds
        EXPECT_EQ(stamped.graph.size(stamped.program()), c.programSize) << c.title;
    }
}

// Equal texts are one id and every text comes back as it went in, through
// the table's growth and for texts longer than a length byte tells.
TEST(NameTable, InternsEveryTextOnceAndGivesItBack) {
    engine::NameTable names;
    std::vector<std::string> texts =
        {"x", "x_2", "_d", std::string(254, 'a'), std::string(255, 'b'), std::string(70000, 'c') + "_1"};
    for (int i = 0; i < 50000; ++i)
        texts.push_back("v" + std::to_string(i));
    std::vector<engine::NameId> ids;
    ids.reserve(texts.size());
    for (const std::string& text : texts)
        ids.push_back(names.intern(text));
    EXPECT_EQ(names.intern(""), 0u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(names.intern(texts[i]), ids[i]) << texts[i].substr(0, 20);
        ASSERT_EQ(names.text(ids[i]), texts[i]);
    }
    EXPECT_EQ(std::set<engine::NameId>(ids.begin(), ids.end()).size(), texts.size());
    EXPECT_EQ(names.shortText(ids[1]), "x");
    EXPECT_EQ(names.shortText(ids[2]), "");
    EXPECT_EQ(names.shortText(ids[5]), std::string(70000, 'c'));
    EXPECT_EQ(names.shown(ids[1], true), "x_2");
}

TEST(TermGraph, CopySharesRegisteredAndDuplicatesWorking) {
    Engine e(VrkBuilder().program("(~x.(x y))"));
    engine::Node* loaded = e.program();
    EXPECT_EQ(e.graph.copy(loaded), loaded);

    engine::Node* working = e.reducer.evalNormal(loaded, nullptr);  // a working abstraction over a working combination
    ASSERT_TRUE(e.graph.isWorking(working));
    const std::int32_t before = e.graph.objectCount;
    engine::Node* duplicate = e.graph.copy(working);
    EXPECT_NE(duplicate, working);
    EXPECT_EQ(e.text(duplicate), e.text(working));
    // Only the abstraction and the combination are duplicated; the leaves x and y are registered
    // and stay shared, so copying a term of four nodes costs two objects.
    EXPECT_EQ(e.graph.objectCount, before + 2);
    EXPECT_EQ(duplicate->number, working->number);

    e.graph.release(duplicate);
    EXPECT_EQ(e.graph.objectCount, before);
}

TEST(TermGraph, ReleaseStopsAtRegisteredNodes) {
    Engine e(VrkBuilder().program("((~x.x) (y z))"));
    const std::int32_t loadedNodes = e.graph.objectCount;
    engine::Node* left = e.program()->left;
    // A mixed term put together by hand: a working root with a registered left part and a working
    // right part, so that one release meets both kinds.
    engine::Node* combination = e.graph.createWorking(e.program());
    combination->left = left;
    combination->right = e.reducer.evalNormal(e.program()->right, nullptr);  // working (y z)
    ASSERT_TRUE(e.graph.isWorking(combination->right));
    EXPECT_EQ(e.graph.objectCount, loadedNodes + 2);
    e.graph.release(combination);
    EXPECT_EQ(e.graph.objectCount, loadedNodes);
    EXPECT_EQ(e.graph.lookup(left->number), left);
    EXPECT_EQ(e.text(e.program()), "((~x.x) (y z))");
}

TEST(TermGraph, LookupOutsideTableGivesNone) {
    Engine e(VrkBuilder().program("(a b)"));
    // Numbers start at 1, the program's root here, and end at addressCount(); zero, a negative
    // number and the first one past the end give null instead of reading outside the table.
    EXPECT_EQ(e.graph.lookup(0), nullptr);
    EXPECT_EQ(e.graph.lookup(e.graph.addressCount() + 1), nullptr);
    EXPECT_EQ(e.graph.lookup(-3), nullptr);
    EXPECT_EQ(e.graph.lookup(1), e.program());
}

TEST(TermGraph, PointersAnswerForTheirTargetsKind) {
    VrkBuilder program;
    program.declare("I", "(~x.x)").declare("P", "(a b)").declare("X", "(~x.x)").program("($I $P)");
    Engine e(program);
    engine::Node* toAbstraction = e.program()->left;
    engine::Node* toCombination = e.program()->right;
    EXPECT_TRUE(e.graph.isAbstraction(toAbstraction));
    EXPECT_FALSE(e.graph.isAbstraction(toCombination));
    EXPECT_EQ(e.text(toAbstraction), "(~x.x)");
}

TEST(OccursFree, ComparesNamesWithTheBinder) {
    // (~x.(x P)) where the pointer P names the variable x; y is free.
    Engine e(
        std::string("@ADR 7\n@DCL 0\n@PRG\n1 #@ABS x\n.\n2 #@COM (\n3 #@VAR x\n4 #@COM (\n5 #@PTR 3\n"
                    "6 #@ANY x\n)\n)\n)\n"));
    // Node 1 is the abstraction, 2 its body, 3 the bound x, and 4 the inner combination of pointer
    // 5, which leads back to node 3, and node 6, a free variable that is also called x.
    const engine::Node* binder = e.program();
    engine::Node* body = e.program()->left;
    EXPECT_FALSE(e.reducer.occursFree(e.program(), binder));  // the abstraction binds x itself
    EXPECT_TRUE(e.reducer.occursFree(body, binder));
    EXPECT_TRUE(e.reducer.occursFree(body->right, binder));          // through the pointer
    EXPECT_FALSE(e.reducer.occursFree(body->right->right, binder));  // a free variable named x
}

TEST(TermGraph, ReductionLeavesLoadedTermsUnchanged) {
    VrkBuilder program;
    program.declare("Two", "(~f.(~x.(f (f x))))")
        .declare("Mul", "(~m.(~n.(~f.(m (n f)))))")
        .program("(($Mul $Two) $Two)");
    for (bool normal : {true, false}) {
        // A fresh graph for each order, so that values memoized and objects counted in the first
        // run cannot affect the second.
        Engine e(program);
        std::string before = e.text(e.program());
        engine::Node* result = e.reducer.reduce(e.program(), normal);
        // Mul gives (m (n f)): the inner Two applies f twice and the outer one doubles that, which
        // makes four.
        EXPECT_EQ(e.text(result), "(~f.(~x.(f (f (f (f x))))))");
        EXPECT_EQ(e.text(e.program()), before);
        EXPECT_EQ(e.text(e.declaration(0)), "(~f.(~x.(f (f x))))");
        e.graph.releaseTerm(result);
    }
}

// A value that no pointer reads is not built, but the object count (and so
// the budget) sees it as if it were; one that a pointer reads is built.
TEST(TermGraph, UnreadValueIsCountedWithoutBeingBuilt) {
    VrkBuilder program;
    program.declare("D", "((~x.(x y)) (~z.z))").program("(((~a.(a w)) (~c.c)) $D)");
    Engine e(program);
    e.control.maxObjects = 1000;
    engine::Node* root = e.program();
    // The root holds inner directly, while it reaches the declaration through the pointer $D; that
    // difference decides below whether a value is kept.
    engine::Node* inner = root->left;
    engine::Node* declared = e.declaration(0);

    const std::int64_t builtBefore = e.graph.statistics.live;
    const std::int32_t countedBefore = e.graph.objectCount;
    engine::Node* result = e.reducer.evalNormal(inner, nullptr);  // ((~c.c) w), memoized under inner's number
    EXPECT_EQ(e.text(result), "((~c.c) w)");
    EXPECT_EQ(e.graph.valueOf(inner->number), nullptr);
    // One node is built, the combination of the result, whose parts (~c.c) and w are shared. The
    // count rises by two: once for that node and once for the memoized copy that was left unbuilt.
    EXPECT_EQ(e.graph.statistics.live, builtBefore + 1);
    EXPECT_EQ(e.graph.objectCount, countedBefore + 2);

    engine::Node* value = e.reducer.evalNormal(declared, nullptr);  // a pointer names it: its value is kept
    ASSERT_NE(e.graph.valueOf(declared->number), nullptr);
    EXPECT_EQ(e.text(e.graph.valueOf(declared->number)), e.text(value));
    e.graph.releaseTerm(result);
    e.graph.releaseTerm(value);
}

TEST(TermGraph, SharesCountAsTheCopiesTheyStandForAndFreeTheirTermWithTheLast) {
    Engine e(VrkBuilder().program("(~x.(x y))"));
    e.control.maxObjects = 1000;
    engine::Node* term = e.reducer.evalNormal(e.program(), nullptr);  // two working nodes
    const std::string shown = e.text(term);
    ASSERT_EQ(e.graph.workingNodeCount(term), 2u);
    const std::int64_t live = e.graph.statistics.live;
    const std::int32_t counted = e.graph.objectCount;

    e.graph.shareInPlace(term, 2);  // `term` now stands for the copy it was
    engine::Node* second = e.graph.addShare(term);
    engine::Node* third = e.graph.copy(second);
    // Each of the three Shares stands for two nodes. The first pair was counted already as the
    // term itself, so the two new Shares add 2 + 2 = 4.
    EXPECT_EQ(e.graph.objectCount, counted + 4);
    EXPECT_EQ(e.graph.workingNodeCount(third), 2u);
    EXPECT_EQ(e.graph.size(third), e.graph.size(e.program()));
    EXPECT_TRUE(e.graph.isAbstraction(third));

    e.graph.materialize(second);  // a copy of its own
    EXPECT_EQ(second->kind, engine::NodeKind::Abstraction);
    EXPECT_EQ(e.text(second), shown);
    // The two nodes that second now owns were counted when its Share was added, so building them
    // must not move the count.
    EXPECT_EQ(e.graph.objectCount, counted + 4);
    e.graph.release(third);
    EXPECT_EQ(e.graph.objectCount, counted + 2);

    const std::int64_t created = e.graph.statistics.created;
    e.graph.materialize(term);  // the last Share takes the term itself
    EXPECT_EQ(e.graph.statistics.created, created);
    EXPECT_EQ(e.text(term), shown);
    EXPECT_FALSE(e.graph.hasShares());

    e.graph.release(term);
    e.graph.release(second);
    // Two copies of two nodes go, from counted + 2 down to counted - 2. That lies below the
    // starting figure because it already included the term's own two nodes.
    EXPECT_EQ(e.graph.objectCount, counted - 2);
    EXPECT_EQ(e.graph.statistics.live, live - 2);
}

TEST(TermGraph, ReleasingEveryShareFreesTheSharedTermUncounted) {
    Engine e(VrkBuilder().program("(~x.(x y))"));
    e.control.maxObjects = 1000;
    engine::Node* term = e.reducer.evalNormal(e.program(), nullptr);
    const std::int64_t live = e.graph.statistics.live;
    const std::int32_t counted = e.graph.objectCount;
    e.graph.shareInPlace(term, 2);
    engine::Node* other = e.graph.addShare(term);
    e.graph.release(other);
    e.graph.release(term);
    EXPECT_FALSE(e.graph.hasShares());
    // The second Share raised the count by two and the two releases lower it by four. Freeing the
    // shared nodes with the last Share must not be counted again, or this would come to counted -
    // 4.
    EXPECT_EQ(e.graph.objectCount, counted - 2);
    EXPECT_EQ(e.graph.statistics.live, live - 2);
}

}  // namespace
}  // namespace qel::testing
