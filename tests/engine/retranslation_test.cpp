// SPDX-License-Identifier: GPL-3.0-or-later
// Retranslation: which subterms are named after declarations, in which order
// labels are given, deep normal forms, and how names are shown.

#include "engine/retranslation.h"
#include "engine/loader.h"
#include "engine/marking.h"
#include "engine/normal_form_reuse.h"
#include "support/loaded_program.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace qel::testing {
namespace {

// The result line, the retranslated line (empty when there is none) and the
// statistics line of a run.
struct Rendered {
    std::string result, retranslated, statistics;
};

Rendered render(const VrkBuilder& program, std::map<std::string, std::int32_t> values = {}) {
    FakeHost host;
    host.values = std::move(values);
    RunReport run = runText(host, program.text());
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = run.outputText.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(run.outputText.substr(start, end - start));
    Rendered r;
    if (out.size() < 4)
        return r;
    r.result = out[2];
    r.statistics = out.back();
    if (out.size() == 6 && out[3] == "Retranslating...")
        r.retranslated = out[4];
    return r;
}

struct NamingCase {
    const char* title;
    std::vector<std::pair<const char*, const char*>> declarations;
    const char* program;
    const char* retranslated;
};

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, RetranslatedLine) {
    const NamingCase& c = GetParam();
    VrkBuilder program;
    for (auto [name, term] : c.declarations)
        program.declare(name, term);
    program.program(c.program);
    // Low mode compares with the declarations as loaded.
    EXPECT_EQ(render(program, {{"RetranslationLow", 1}, {"RetranslationDeep", 0}}).retranslated, c.retranslated);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Naming,
    ::testing::Values(
        NamingCase{"abstraction_named", {{"I", "(~x.x)"}}, "(~x.x)", "I"},
        NamingCase{"bound_names_not_compared", {{"K", "(~x.w)"}}, "(~a.w)", "K"},
        NamingCase{"variable_names_compared", {{"I", "(~x.x)"}}, "(~q.q)", "(~q.q)"},
        // Variables compare by name, so identities over different names differ.
        NamingCase{"free_variable_named", {{"A", "a"}}, "(~z.(a b))", "(~z.(A b))"},
        // A combination that equals a declaration keeps its parts on show.
        NamingCase{"combination_label_hidden", {{"A", "a"}, {"P", "(a b)"}}, "(~z.(a b))", "(~z.(A b))"},
        // Marking runs from the last declaration to the first: an abstraction
        // keeps the first label it gets, other nodes take every later one.
        NamingCase{"abstraction_keeps_last_declaration", {{"F", "(~x.x)"}, {"G", "(~x.x)"}}, "(~x.x)", "G"},
        NamingCase{"variable_takes_first_declaration", {{"A1", "a"}, {"A2", "a"}}, "(~z.a)", "(~z.A1)"},
        NamingCase{"inner_abstraction_named", {{"I", "(~x.x)"}}, "(a (~x.x))", "(a I)"},
        NamingCase{"nothing_matches", {{"I", "(~x.x)"}}, "(~x.(x x))", "(~x.(x x))"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Retranslation, ResultLineShowsFullTermAndStatisticsExcludeDeepPasses) {
    VrkBuilder program;
    program.declare("I", "(~x.x)").program("($I (~x.x))");
    Rendered deep = render(program);
    EXPECT_EQ(deep.result, "(~x.x)");
    EXPECT_EQ(deep.retranslated, "I");
    EXPECT_EQ(deep.statistics, "prog.vrk - 3 step(s) - 1 reduction(s) - 1 sec(s)");
}

TEST(Retranslation, DeepModeComparesWithNormalForms) {
    // The declaration is a combination: as loaded it can only match
    // combinations (never shown); its normal form is an abstraction.
    VrkBuilder program;
    program.declare("K2", "((~x.x) (~y.y))").program("(~y.y)");
    EXPECT_EQ(render(program, {{"RetranslationLow", 1}, {"RetranslationDeep", 0}}).retranslated, "(~y.y)");
    EXPECT_EQ(render(program).retranslated, "K2");
}

TEST(Retranslation, NoneModeOrNoDeclarationsWriteNoSecondRendering) {
    VrkBuilder withDeclaration;
    withDeclaration.declare("I", "(~x.x)").program("(~q.q)");
    FakeHost host;
    host.values = {{"RetranslationDeep", 0}};
    EXPECT_EQ(runText(host, withDeclaration.text()).outputText.find("Retranslating"), std::string::npos);
    FakeHost plain;
    EXPECT_EQ(runText(plain, VrkBuilder().program("(~q.q)").text()).outputText.find("Retranslating"),
              std::string::npos);
}

TEST(ShownNames, RenamingSuffixHiddenUnlessAsked) {
    VrkBuilder program;
    program.declare("Z", "zz").program("(~x_12.(x_12 _y))");
    Rendered hidden = render(program);
    EXPECT_EQ(hidden.result, "(~x.(x ))");
    EXPECT_EQ(hidden.retranslated, "(~x.(x ))");
    Rendered shown = render(program, {{"ShowRenaming", 1}});
    EXPECT_EQ(shown.result, "(~x_12.(x_12 _y))");
    EXPECT_EQ(shown.retranslated, "(~x_12.(x_12 _y))");
}

// ---- equals on loaded terms ------------------------------------------------

using Loaded = LoadedProgram;

TEST(Equals, StructuralComparison) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"(~x.y)", "(~z.y)", true},         {"(~x.x)", "(~z.z)", false}, {"(~x.x)", "(~x.x)", true},
        {"(a b)", "(a b)", true},           {"(a b)", "(b a)", false},   {"a", "(~x.a)", false},
        {"(~x.(x x))", "(~x.(x x))", true},
    };
    for (const Case& c : cases) {
        VrkBuilder program;
        program.declare("A", c.a).declare("B", c.b).program("q");
        Loaded loaded(program);
        EXPECT_EQ(engine::equals(loaded.graph, loaded.declaration(0), loaded.declaration(1)), c.equal)
            << c.a << " vs " << c.b;
    }
}

TEST(Equals, PointersAnswerForAbstractionsButNotCombinations) {
    VrkBuilder program;
    program.declare("I", "(~x.x)").declare("P", "(a b)").declare("PI", "$I").declare("PP", "$P").program("q");
    Loaded loaded(program);
    engine::Node* identity = loaded.declaration(0);
    engine::Node* pair = loaded.declaration(1);
    EXPECT_TRUE(engine::equals(loaded.graph, identity, loaded.declaration(2)));
    EXPECT_FALSE(engine::equals(loaded.graph, pair, loaded.declaration(3)));
    EXPECT_FALSE(engine::equals(loaded.graph, loaded.declaration(2), identity));  // a pointer equals nothing
}

// ---- marking all declarations at once --------------------------------------

// Random terms over few names, with pointers to earlier declarations, so that
// many subterms equal declarations, some only through pointers.
class TermMaker {
public:
    explicit TermMaker(unsigned seed) : m_random(seed) {}
    std::string term(int depth, int declarations, std::vector<std::string>& bound) {
        int pick = static_cast<int>(m_random() % (depth > 0 ? 10 : 4));
        if (pick == 0 && declarations > 0)
            return "$D" + std::to_string(m_random() % declarations);
        if (pick == 1 && !bound.empty())
            return bound[m_random() % bound.size()];
        if (pick <= 3)
            return std::string(1, "abxy"[m_random() % 4]);
        if (pick <= 6) {
            bound.push_back(std::string(1, "xy"[m_random() % 2]));
            std::string body = term(depth - 1, declarations, bound);
            std::string t = "(~" + bound.back() + "." + body + ")";
            bound.pop_back();
            return t;
        }
        std::string left = term(depth - 1, declarations, bound);
        return "(" + left + " " + term(depth - 1, declarations, bound) + ")";
    }
    std::string term(int depth, int declarations) {
        std::vector<std::string> bound;
        return term(depth, declarations, bound);
    }
    unsigned next() { return static_cast<unsigned>(m_random()); }

private:
    std::mt19937 m_random;
};

// The labels of the term's nodes in walk order (pointers not followed).
std::vector<engine::NameId> labels(const engine::Node* root) {
    std::vector<engine::NameId> found;
    std::vector<const engine::Node*> stack{root};
    while (!stack.empty()) {
        const engine::Node* n = stack.back();
        stack.pop_back();
        found.push_back(n->label);
        if (n->kind == engine::NodeKind::Abstraction)
            stack.push_back(n->left);
        if (n->kind == engine::NodeKind::Combination) {
            stack.push_back(n->right);
            stack.push_back(n->left);
        }
    }
    return found;
}

// Marks one load of the program declaration by declaration, the last first,
// and another all at once; the labels must agree.  Returns how many
// declarations the first way matched.
int markBothWays(const VrkBuilder& program, const std::string& body) {
    Loaded oneByOne(program), allAtOnce(program);
    int matched = 0;
    for (auto it = oneByOne.graph.declarations.rbegin(); it != oneByOne.graph.declarations.rend(); ++it)
        matched += engine::markDeclaration(oneByOne.graph, oneByOne.graph.programTerm, *it);
    EXPECT_TRUE(engine::markAllDeclarations(allAtOnce.graph, allAtOnce.graph.programTerm, [] { return false; }));
    EXPECT_EQ(labels(allAtOnce.graph.programTerm), labels(oneByOne.graph.programTerm)) << body;
    return matched;
}

TEST(Marking, AllAtOnceSetsTheLabelsOfMarkingOneByOne) {
    int matched = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TermMaker maker(seed);
        VrkBuilder program;
        std::vector<std::string> terms;
        const int count = 1 + static_cast<int>(maker.next() % 8);
        for (int i = 0; i < count; ++i) {
            terms.push_back(maker.term(static_cast<int>(maker.next() % 4), i));
            program.declare(std::string("D").append(std::to_string(i)), terms.back());
        }
        // The program is built from copies of declarations and random parts.
        std::string body = terms[maker.next() % terms.size()];
        for (int i = 0; i < 6; ++i) {
            std::string part = maker.next() % 2 ? terms[maker.next() % terms.size()] : maker.term(2, count);
            body = maker.next() % 2 ? "(" + body + " " + part + ")" : "(~x.(" + part + " " + body + "))";
        }
        program.program(body);
        matched += markBothWays(program, body);
    }
    EXPECT_GT(matched, 300);  // the cases do match, often
}

// Nested declarations over (~x.y), written out (Dk) and through a pointer to
// the one before (Pk = (~b.$Dk-1)), with binders drawn from x, y and z, against
// a result nested the same way: which levels equal which declaration depends
// on which binder, if any, catches the y, and the answers for inner levels are
// reused for outer ones.
TEST(Marking, NestedDeclarationsGetTheLabelsOfMarkingOneByOne) {
    std::mt19937 random(7);
    const char* binders[] = {"x", "y", "z"};
    auto nested = [&](int depth) {
        std::string term = "(~x.y)";
        for (int k = 0; k < depth; ++k)
            term = std::string("(~") + binders[random() % 3] + "." + term + ")";
        return term;
    };
    int matched = 0;
    for (int round = 0; round < 30; ++round) {
        VrkBuilder program;
        const int depth = 12;
        program.declare("D0", "(~x.y)");
        for (int k = 1; k <= depth; ++k) {
            program.declare("D" + std::to_string(k), nested(k));
            program.declare("P" + std::to_string(k),
                            std::string("(~") + binders[random() % 3] + ".$D" + std::to_string(k - 1) + ")");
        }
        const std::string body = nested(depth);
        program.program(body);
        matched += markBothWays(program, body);
    }
    EXPECT_GT(matched, 30);
}

TEST(Marking, StopsWhenAskedTo) {
    VrkBuilder program;
    program.declare("I", "(~x.x)").program("(~y.(~x.x))");
    Loaded loaded(program);
    EXPECT_FALSE(engine::markAllDeclarations(loaded.graph, loaded.graph.programTerm, [] { return true; }));
    EXPECT_EQ(labels(loaded.graph.programTerm), (std::vector<engine::NameId>{0, 0, 0}));
}

// ---- normal forms reused along a chain of declarations ----------------------

// Numerals made by a successor from the one before, Dk = (S Dk-1), and a
// declaration after them that counts twice from the last, so that the kept
// evaluations are repeated at several depths of one walk.
VrkBuilder successorChain(int length) {
    VrkBuilder program;
    program.declare("S", "(~n.(~f.(~x.(f ((n f) x)))))").declare("D0", "(~f.(~x.x))");
    for (int k = 1; k <= length; ++k)
        program.declare("D" + std::to_string(k), "($S $D" + std::to_string(k - 1) + ")");
    const std::string last = "$D" + std::to_string(length);
    program.declare("T", "(~g.((" + last + " g) ((" + last + " g) ($S " + last + "))))");
    return program.program("q");
}

// A value kept before the slots it reads are filled: A's first pass doubles
// a pointer to Z, a later declaration, and makes A larger, so A's
// normalisation ends there; B's walk of that value is the first to evaluate
// Z; the walks of C and D find its value.
std::string valueBeforeItsParts() {
    VrkBuilder program;
    program.declare("I", "(~x.x)").declare("Dup", "(~y.(y y))").declare("Later", "later");
    const std::string later = "@PTR " + std::to_string(program.nodeCount()) + "\n";
    program.declare("A", "($Dup $Later)").declare("B", "($I $A)").declare("C", "($I $A)").declare("D", "($I $A)");
    const std::string z = "@PTR " + std::to_string(program.nodeCount() + 1) + "\n";
    std::string text = program.declare("Z", "((~u.(~v.v)) ((~a.a) w))").program("q").text();
    text.replace(text.find(later), later.size(), z);  // A names Z
    return text;
}

struct Limits {
    std::uint64_t steps = UINT64_MAX;
    std::int32_t objects = -1;
    std::uint64_t levels = UINT64_MAX;
};

// Everything the declarations' normalisation shows or counts: the counters,
// how it ended, the first declaration cut short and every normal form.
std::string normaliseAll(const std::string& program, const Limits& limits, bool reuse,
                         std::uint64_t* reuses = nullptr) {
    Loaded loaded(program);
    loaded.maxSteps = limits.steps;
    loaded.control.maxObjects = limits.objects;
    loaded.reducer.limitDepth(limits.levels);
    std::optional<engine::NormalFormReuse> reused;
    if (reuse)
        reused.emplace(loaded.graph, loaded.reducer);
    const engine::DeclarationEntry* cut = engine::normaliseDeclarations(loaded.graph, loaded.reducer);
    std::string shown = "steps " + std::to_string(loaded.reducer.stepCount.load()) + " reductions " +
                        std::to_string(loaded.reducer.reductionCount) + " objects " +
                        std::to_string(loaded.graph.objectCount) + " budget " +
                        std::to_string(loaded.control.maxObjectsReached) + " depth " +
                        std::to_string(loaded.reducer.depthExhausted()) + " cut at " +
                        (cut ? std::string(loaded.graph.names.text(cut->name)) : "-") + "\n";
    if (loaded.control.maxObjectsReached)
        shown += "peak " + std::to_string(loaded.graph.statistics.peakObjects) + "\n";
    for (const engine::DeclarationEntry& entry : loaded.graph.declarations)
        shown += loaded.text(entry.normalForm) + "\n";
    if (reuses && reused)
        *reuses += reused->reuses();
    return shown;
}

// Reused or walked, the normalisation counts, ends and leaves the same,
// wherever a limit stops it: in the middle of a declaration, of a reused
// walk, or of the walk that is kept.
TEST(NormalFormReuse, CountsAndNormalFormsOfTheWalkUnderEveryLimit) {
    for (const std::string& program : {successorChain(6).text(), valueBeforeItsParts()}) {
        std::uint64_t reuses = 0;
        ASSERT_EQ(normaliseAll(program, {}, true, &reuses), normaliseAll(program, {}, false));
        Loaded measure(program);
        measure.maxSteps = UINT64_MAX;
        engine::normaliseDeclarations(measure.graph, measure.reducer);
        const std::uint64_t steps = measure.reducer.stepCount.load();
        const auto peak = static_cast<std::int32_t>(measure.graph.statistics.peakObjects);

        std::vector<Limits> cases;
        for (std::uint64_t limit = 1; limit <= steps; ++limit)
            cases.push_back({limit, -1, UINT64_MAX});
        for (std::int32_t budget = 1; budget <= peak; ++budget)
            cases.push_back({UINT64_MAX, budget, UINT64_MAX});
        for (std::uint64_t levels = 1; levels <= 24; ++levels)
            cases.push_back({UINT64_MAX, -1, levels});
        for (const Limits& limits : cases)
            EXPECT_EQ(normaliseAll(program, limits, true, &reuses), normaliseAll(program, limits, false))
                << "steps " << limits.steps << " objects " << limits.objects << " levels " << limits.levels;
        EXPECT_GT(reuses, 0u);  // the walks were reused
    }
}

}  // namespace
}  // namespace qel::testing
