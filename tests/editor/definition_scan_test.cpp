// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/definition_scan.h"

#include <gtest/gtest.h>
#include <QChar>

namespace {

using qel::findDefinitionName;
using qel::scanDefinitionNames;

// Checks how names that follow the word "define" are found in program text. One function lists the
// names in order, or gives no list when the word does not occur; the other gives the position of
// one wanted name. Both weigh apostrophes between a name and its line end: an odd count keeps a
// name off the list, but the search for a single name still falls back on it.
TEST(DefinitionScan, ListsNamesThatFollowDefine) {
    // Apostrophes are counted from each name to the end of its line. In "define _a ' define _b"
    // one follows _a, which drops it, and none follows _b, which stays.
    const struct {
        const char* name;
        QString text;
        QStringList expected;
    } cases[] = {
        {"blank between", "define _x = ~a.a\n", {"_x"}},
        {"no gap", "define_x\n", {"_x"}},
        {"tabs, control and high characters in the gap", QString("define\t\x01") + QChar(0xA0) + "_x\n", {"_x"}},
        {"name must begin with an underscore", "define x_y = a\n", {}},
        {"printable character in the gap", "define 1 _z\n", {}},
        {"ends at each separator", "define _a(x)\ndefine _b/c\ndefine _c\"d\ndefine _d\te\n", {"_a", "_b", "_c", "_d"}},
        {"ends at the line end", "define _a\n= x", {"_a"}},
        {"ends before a carriage return shown as a byte", QString("define _a") + QChar(0xF70D) + "\nx y", {"_a"}},
        {"odd apostrophes after the name", "define _a 'note\ndefine _b = x\n", {"_b"}},
        {"even apostrophes after the name", "define _a 'note' = x\n", {"_a"}},
        {"apostrophe right after the name on the last line", "define _a'", {}},
        {"last name without separator or line end", "define _a = x define _last", {"_a", "_last"}},
        {"last name with a line end but no separator after", "define _a\n_b", {"_a"}},
        {"several on one line, apostrophes counted from each name", "define _a ' define _b\n", {"_b"}},
        {"token too long for a name", "define _" + QString(300, 'a') + " = x\ndefine _b = y\n", {"_b"}},
        {"several, in order", "define _s = ~n f x.f (n f x)\ndefine _0 = ~f x.x\nprogram _s _0\n", {"_s", "_0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QStringList> names = scanDefinitionNames(c.text);
        // Reading the value of an empty optional is undefined, so the test must stop here when
        // there is no list.
        ASSERT_TRUE(names.has_value());
        EXPECT_EQ(*names, c.expected);
    }
}

// No list and an empty list are different answers: the bare word "define" is already enough for a
// list.
TEST(DefinitionScan, TextWithoutDefineGivesNoListAtAll) {
    EXPECT_FALSE(scanDefinitionNames(u"program ~x.x\n").has_value());
    EXPECT_FALSE(scanDefinitionNames(u"").has_value());
    EXPECT_TRUE(scanDefinitionNames(u"define").has_value());
}

TEST(DefinitionScan, FindsTheDefinitionOfExactlyTheName) {
    // Searching for "_x =" skips the "_xy" before it. The first line takes 15 characters and
    // "define " 7 more, so the expected position is 22.
    const QString shadowed = "define _xy = a\ndefine _x = b\n";
    const QString commented = "define _a 'odd\ndefine _a = b\n";
    const QString onlyCommented = "x\ndefine _a 'odd\nprogram _a\n";
    const struct {
        const char* name;
        QString text;
        QString wanted;
        qsizetype expected;  // -1: no definition
    } cases[] = {
        {"longer name first", shadowed, "_x", shadowed.indexOf("_x =")},
        {"first one is commented", commented, "_a", commented.lastIndexOf("_a")},
        {"only a commented one", onlyCommented, "_a", onlyCommented.indexOf("_a")},
        {"name used but not defined", "define _b = _a\nprogram _a\n", "_a", -1},
        {"no define", "program _a\n", "_a", -1},
        {"empty name", "define _a\n", "", -1},
        {"name inside the keyword", "define _a\n", "fine", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions start at 0, so -1 can stand for "not found" in the table without clashing with
        // a real result.
        EXPECT_EQ(findDefinitionName(c.text, c.wanted).value_or(-1), c.expected);
    }
}

}  // namespace
