// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/jump_message.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

namespace {

// Checks the two functions that interpret one line of console output: ParseJumpMessage, which
// extracts a line, a column and perhaps a file name, and MessageKindOf, which grades a line as
// error, warning or plain. The parser is run over a table in which a row holds a message and the
// result expected for it. For a row that must not parse, the test compares nothing beyond the
// missing result, so its remaining values are filler. The grading test loops over its own table of
// message and kind.
struct Case {
    const char* message;
    bool jumps;
    int line;
    int column;
    bool hasFileName;
    const char* fileName;
};

// GoogleTest finds this overload through the namespace of Case and prints the message as the
// parameter, in place of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.message << '"'; }

class JumpMessageTest : public ::testing::TestWithParam<Case> {};

TEST_P(JumpMessageTest, Parses) {
    const Case& c = GetParam();
    const std::optional<qel::JumpMessage> jump = qel::ParseJumpMessage(c.message);
    // ASSERT stops here on a mismatch, so the dereferences below never meet an empty optional.
    ASSERT_EQ(jump.has_value(), c.jumps);
    if (!jump)
        return;
    EXPECT_EQ(jump->line, c.line);
    EXPECT_EQ(jump->column, c.column);
    EXPECT_EQ(jump->hasFileName, c.hasFileName);
    EXPECT_EQ(jump->fileName, c.fileName);
}

// Numbers outside parentheses don't count: "3, 4 (5,6)" gives 5 and 6. A number too large for int
// is clamped to INT_MAX, and '' counts as a file name that is empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, JumpMessageTest,
    ::testing::Values(
        Case{"'prog.lcp' (12,5): unknown name", true, 12, 5, true, "prog.lcp"},
        Case{"error in 'lib/list.lcl' (3, 17) near 'x'", true, 3, 17, true, "lib/list.lcl"},
        Case{"'' (3,4) nothing", true, 3, 4, true, ""}, Case{"warning (12, 5) without quotes", true, 12, 5, false, ""},
        Case{"'one quote (1,2)", true, 1, 2, false, ""}, Case{"'f' (line 7, column 8)", true, 7, 8, true, "f"},
        Case{"'a,b' (1,2)", true, 1, 2, true, "a,b"}, Case{"3, 4 (5,6)", true, 5, 6, false, ""},
        Case{"'f' (99999999999,1)", true, INT_MAX, 1, true, "f"}, Case{"", false, 0, 0, false, ""},
        Case{"'prog.lcp' 12,5", false, 0, 0, false, ""}, Case{"'prog.lcp' (abc)", false, 0, 0, false, ""},
        Case{"'prog.lcp' (12)", false, 0, 0, false, ""}, Case{"'prog.lcp' (12,)", false, 0, 0, false, ""},
        Case{"1,2 (3", false, 0, 0, false, ""},
        // The GNU form.
        Case{"prog.lcp:12:5: error: unknown name", true, 12, 5, true, "prog.lcp"},
        Case{"/w/a b:c.lcl:3:17: warning: _y is never used", true, 3, 17, true, "/w/a b:c.lcl"},
        Case{"term:1:4: error: unknown definition _x (near (2,3))", true, 1, 4, true, "term"},
        Case{"a.lcp:12: error: no column", false, 0, 0, false, ""},
        Case{":3:4: error: no file", false, 0, 0, false, ""}, Case{"a.lcp:3:4: note (5,6)", true, 5, 6, false, ""}));

TEST(ConsoleMessages, KindsOfLines) {
    using qel::MessageKind;
    const std::pair<const char*, MessageKind> cases[] = {
        {"'/w/a.lcp' (3,4): error: unknown name _x", MessageKind::Error},
        {"'/w/a.lcp' (3,4): warning: _y is never used", MessageKind::Warning},
        {"/w/a.lcp:3:4: error: unknown name _x", MessageKind::Error},
        {"/w/a.lcp:3:4: warning: _y is never used", MessageKind::Warning},
        {"/w/a.lcp: 2 definitions, 0 warnings, 1 error; nothing written", MessageKind::Error},
        {"Error loading Program :/w/a.vrk", MessageKind::Error},
        {"Can't save file.", MessageKind::Error},
        {"File (/w/a.lcp) in use or not available.", MessageKind::Error},
        {"a.vrk is older than a.lcp: compile it with F7 to run your changes.", MessageKind::Warning},
        {"a.vrk - 3 step(s) - 1 reduction(s) - 1 sec(s)", MessageKind::Plain},
        {"Strategy: normal order", MessageKind::Plain},
        {"FAIL line 9: _pred _0 = _1: got (~f.(~x.x)), retranslated _0", MessageKind::Error},
        {"PASS line 7: _fact _3 == 6 (412 steps)", MessageKind::Plain},
        {"/w/a.lct: does not compile; no check was run", MessageKind::Error},
    };
    // The line is streamed into the failure text because the loop runs many lines through one
    // expectation.
    for (const auto& [line, kind] : cases)
        EXPECT_EQ(qel::MessageKindOf(line), kind) << line;
}

}  // namespace
