// SPDX-License-Identifier: GPL-3.0-or-later
// Values read from terms: numerals, booleans, pairs and lists, and the
// near-misses that must stay unread.

#include "explorer/model/decoder.h"
#include "explorer/model/term_text.h"

#include <gtest/gtest.h>

namespace qel::explorer {
namespace {

std::string decoded(const std::string& text) {
    std::optional<TermSnapshot> term = parseTerm(text);
    if (!term)
        return "<no term>";
    return decode(*term).value_or("-");
}

TEST(Decoder, TableOfTerms) {
    struct Case {
        const char* term;
        const char* value;  // "-": no value
    };
    const Case cases[] = {
        {"(~f.(~x.x))", "0"},
        {"(~f.(~x.(f x)))", "1"},
        {"(~f.(~x.(f (f (f (f (f (f x))))))))", "6"},
        {"(~g_1.(~y_2.(g_1 (g_1 y_2))))", "2"},  // renamed binders
        {"(~t.(~f.t))", "true"},
        {"(~t.(~f.f))", "false"},
        {"(~a.(~b.a))", "true"},
        {"(~c.(~n.n))", "[]"},
        {"(~s.((s (~f.(~x.(f (f (f (f (f x)))))))) (~t.(~f.f))))", "(5, false)"},
        {"(~c.(~n.((c (~f.(~x.(f x)))) ((c (~f.(~x.(f (f x))))) ((c (~f.(~x.(f (f (f x)))))) n)))))", "[1, 2, 3]"},
        {"(~c.(~n.((c (~t.(~f.t))) ((c (~c.(~n.n))) n))))", "[true, []]"},
        {"(~s.((s (~s.((s (~f.(~x.x))) (~t.(~f.t))))) (~c.(~n.n))))", "((0, true), [])"},
        // near-misses
        {"(~f.(~x.(x f)))", "-"},
        {"(~f.(~f.(f f)))", "-"},      // the inner binder shadows the outer
        {"(~f.(~x.(f (g x))))", "-"},  // a free variable inside
        {"(~f.(~x.((f x) x)))", "-"},
        {"(~f.(~x.(f ((~y.y) x))))", "-"},  // a redex is no numeral yet
        {"(~f.(~x.(f f)))", "-"},
        {"(~x.x)", "-"},
        {"(~t.(~f.(~z.t)))", "-"},
        {"(~s.((s a) (~f.(~x.x))))", "-"},                        // a free part of a pair
        {"(~s.((s (~f.(~x.x))) s))", "-"},                        // a pair part that is its own selector
        {"(~c.(~n.((c (~f.(~x.x))) m)))", "-"},                   // a list that does not end in n
        {"(~c.(~n.((c (~f.(~x.(f x)))) ((c (~y.y)) n))))", "-"},  // an element without a value
        {"(~c.(~n.((n (~f.(~x.x))) n)))", "-"},
        {"((~f.(~x.x)) y)", "-"},
        {"y", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decoded(c.term), c.value) << c.term;
}

TEST(TermReader, ReadsTheNotationAndRejectsTheRest) {
    std::optional<TermSnapshot> t = parseTerm("(~x.(x (~x.(x y))))\n");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->nodes.size(), 7u);
    EXPECT_EQ(t->nodes[2].extra, 0);  // the first x: the outer binder
    EXPECT_EQ(t->nodes[5].extra, 3);  // the second: the inner one
    EXPECT_EQ(t->nodes[6].kind, engine::SnapKind::Free);
    EXPECT_EQ(renderText(*t).text, "(~x.(x (~x.(x y))))");
    for (const char* bad : {"", "(~x.x", "(a b c)", "(~.x)", "(a  b)", "a)", "Strategy: normal order", "(~x.x) y"})
        EXPECT_FALSE(parseTerm(bad)) << bad;
}

}  // namespace
}  // namespace qel::explorer
