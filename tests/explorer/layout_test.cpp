// SPDX-License-Identifier: GPL-3.0-or-later
// Term pictures as data: node positions, binder links, diagram lines, named
// boxes and the bound on what is drawn.

#include "explorer/model/term_layout.h"
#include "explorer/model/term_text.h"

#include <gtest/gtest.h>

namespace qel::explorer {
namespace {

TermSnapshot term(const char* text) {
    std::optional<TermSnapshot> t = parseTerm(text);
    EXPECT_TRUE(t) << text;
    return t.value_or(TermSnapshot{});
}

TEST(TreeLayout, PositionsAndBinderLinks) {
    // (~x.(x (~y.(y x)))), by hand: leaves are 0.62 wide, a binder's box
    // 0.125 per byte of "λx" plus 0.34 (0.715), an application 0.4, and
    // parts stand 0.22 apart.  (y x): centres 0.84 apart.  (x (~y...)): the
    // leaf x and the box ~y meet on their own level: 0.31 + 0.3575 + 0.22 =
    // 0.8875 apart.  The leftmost edge, x's, lies 0.75375 left of the root.
    const TreeLayout tree = layoutTree(term("(~x.(x (~y.(y x))))"));
    struct Row {
        ItemKind kind;
        double x, y;
        const char* text;
        int parent, binder;
    };
    const std::vector<Row> expected = {
        {ItemKind::Abstraction, 0.75375, 0, "\u03bbx", -1, -1},
        {ItemKind::Application, 0.75375, 1, "@", 0, -1},
        {ItemKind::Variable, 0.31, 2, "x", 1, 0},
        {ItemKind::Abstraction, 1.1975, 2, "\u03bby", 1, -1},
        {ItemKind::Application, 1.1975, 3, "@", 3, -1},
        {ItemKind::Variable, 0.7775, 4, "y", 4, 3},
        {ItemKind::Variable, 1.6175, 4, "x", 4, 0},
    };
    ASSERT_EQ(tree.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TreeItem& got = tree.items[i];
        EXPECT_EQ(got.kind, expected[i].kind) << i;
        EXPECT_NEAR(got.x, expected[i].x, 1e-9) << i;
        EXPECT_DOUBLE_EQ(got.y, expected[i].y) << i;
        EXPECT_EQ(got.text, expected[i].text) << i;
        EXPECT_EQ(got.parent, expected[i].parent) << i;
        EXPECT_EQ(got.binder, expected[i].binder) << i;
    }
    EXPECT_NEAR(tree.width, 1.9275, 1e-9);  // to the right edge of the box of ~y's body, 1.17375 right of the root
    EXPECT_DOUBLE_EQ(tree.height, 5);
}

TEST(TreeLayout, NamedSubtermsAreBoxesUntilOpenedAndLargeTermsShowTheirTop) {
    const TermSnapshot t = term("((~f.(~x.(f x))) a)");
    std::vector<std::string> names(t.nodes.size());
    names[1] = "_1";
    const TreeLayout closed = layoutTree(t, {.names = &names});
    ASSERT_EQ(closed.items.size(), 3u);
    EXPECT_EQ(closed.items[1].kind, ItemKind::Named);
    EXPECT_EQ(closed.items[1].text, "_1");
    EXPECT_EQ(closed.items[2].kind, ItemKind::Free);
    const std::set<std::uint32_t> open{1};
    EXPECT_EQ(layoutTree(t, {.names = &names, .expanded = &open}).items.size(), 7u);

    // Bound of 3 nodes: the root and its two parts; the abstraction's body is elided.
    const TreeLayout top = layoutTree(t, {.maxNodes = 3});
    ASSERT_EQ(top.items.size(), 4u);
    EXPECT_EQ(top.items[2].kind, ItemKind::Elided);
    EXPECT_EQ(top.items[2].text, "\u2026 4 nodes");
    EXPECT_EQ(top.elidedNodes, 4);
}

// A picture about one node of a large term: the path down from the root,
// the branches off it as boxes, the neighbourhood drawn.
TEST(TreeLayout, AFocusShowsItsNeighbourhoodAndThePathToIt) {
    // (w (w (w ... (w ((~x.x) b))))) with an 8-node w at each of 40 levels.
    const std::string wrap = "((~y.(y (y (y y)))) ";
    std::string text = "((~x.x) b)";
    for (int level = 0; level < 40; ++level)
        text.insert(0, wrap).push_back(')');
    const TermSnapshot t = term(text.c_str());
    const std::uint32_t redex = static_cast<std::uint32_t>(t.nodes.size()) - 4;
    ASSERT_EQ(renderText(t, {}, redex).text, "((~x.x) b)");
    std::vector<std::string> names(t.nodes.size());
    names[1] = "_w";  // the outermost w is named

    const TreeLayout tree = layoutTree(t, {.names = &names, .maxNodes = 20, .focus = redex, .focusContext = 1});
    std::set<std::uint32_t> drawn;
    for (const TreeItem& item : tree.items)
        drawn.insert(item.node);
    // The level above the redex in full: its application, a w and the redex.
    for (std::uint32_t n = redex - 9; n < t.nodes.size(); ++n)
        EXPECT_TRUE(drawn.count(n)) << n;
    std::size_t boxes = 0;
    for (const TreeItem& item : tree.items)
        boxes += item.kind == ItemKind::Elided || item.kind == ItemKind::Named ? 1 : 0;
    EXPECT_EQ(boxes, 39u) << "every w on the path above is one box";
    EXPECT_EQ(tree.items.size(), 39u + 39u + 13u) << "the path's applications, their boxes, the neighbourhood";
    EXPECT_EQ(tree.items[1].kind, ItemKind::Named);
    EXPECT_EQ(tree.items[1].text, "_w");
    EXPECT_EQ(tree.elidedNodes, 38 * 8) << "the named box leaves nothing out";
    EXPECT_EQ(pathTo(t, redex).size(), 41u);
    EXPECT_TRUE(pathTo(t, std::uint32_t(t.nodes.size())).empty());
}

TEST(DiagramLayout, BarsVerticalsAndLinks) {
    // (~x.(x x)): one bar; two lines down from it, joined by the application's link;
    // the left line carries on to the bottom.
    const DiagramLayout d = layoutDiagram(term("(~x.(x x))"));
    ASSERT_EQ(d.bars.size(), 1u);
    EXPECT_DOUBLE_EQ(d.bars[0].y1, 0);
    EXPECT_DOUBLE_EQ(d.bars[0].x1, 0.15);
    EXPECT_DOUBLE_EQ(d.bars[0].x2, 1.85);
    ASSERT_EQ(d.verticals.size(), 2u);
    EXPECT_DOUBLE_EQ(d.verticals[0].x1, 0.5);
    EXPECT_DOUBLE_EQ(d.verticals[0].y1, 0);  // from the binder's bar
    EXPECT_DOUBLE_EQ(d.verticals[1].x1, 1.5);
    EXPECT_DOUBLE_EQ(d.verticals[1].y2, 1.5);  // down to the link
    ASSERT_EQ(d.links.size(), 1u);
    EXPECT_DOUBLE_EQ(d.links[0].y1, 1.5);
    EXPECT_DOUBLE_EQ(d.links[0].x1, 0.5);
    EXPECT_DOUBLE_EQ(d.links[0].x2, 1.5);
    EXPECT_DOUBLE_EQ(d.height, 3);
    EXPECT_DOUBLE_EQ(d.verticals[0].y2, 3);  // the value's line leaves at the bottom
    EXPECT_DOUBLE_EQ(d.width, 2);

    // Church two: f's lines reach from the outer bar, x's from the inner.
    const DiagramLayout two = layoutDiagram(term("(~f.(~x.(f (f x))))"));
    ASSERT_EQ(two.verticals.size(), 3u);
    EXPECT_DOUBLE_EQ(two.verticals[0].y1, 0);
    EXPECT_DOUBLE_EQ(two.verticals[1].y1, 0);
    EXPECT_DOUBLE_EQ(two.verticals[2].y1, 1);
    EXPECT_EQ(two.links.size(), 2u);
}

}  // namespace
}  // namespace qel::explorer

namespace qel::explorer {
namespace {

TEST(Redex, RedexAndWhereTheArgumentWent) {
    const TermSnapshot abstraction = term("(~x.((x y) (~z.x)))");
    const TermSnapshot argument = term("(~a.a)");
    const TermSnapshot redex = applied(abstraction, argument);
    EXPECT_EQ(renderText(redex).text, "((~x.((x y) (~z.x))) (~a.a))");
    EXPECT_EQ(redex.nodes[4].extra, 1);  // x stays bound by its abstraction
    EXPECT_EQ(boundOccurrences(abstraction), (std::set<std::uint32_t>{3, 6}));
    const TermSnapshot result = term("(((~a.a) y) (~z.(~a.a)))");
    EXPECT_EQ(substitutedCopies(abstraction, result), (std::set<std::uint32_t>{2, 3, 6, 7}));
}

}  // namespace
}  // namespace qel::explorer
