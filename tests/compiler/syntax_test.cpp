// SPDX-License-Identifier: GPL-3.0-or-later
// The source language as the compiled file shows it: each program is compiled
// and its written file read back with an independent reader, and the printed
// terms must equal the hand-written expectation.

#include "compile_support.h"
#include "vrk_reader.h"

#include <gtest/gtest.h>

namespace vrk::testing {
namespace {

// One row of the table below: a source text, the term it must read back as, and a description that
// is used only when a test is reported.
struct SyntaxCase {
    const char* what;
    const char* source;
    const char* program;  // the program term as printed back
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay in the
// same namespace as SyntaxCase. Without it, a failing case would be shown as raw bytes instead of
// its description.
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << c.what; }

class SyntaxTest : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxTest, ProgramReadsBackAsWritten) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, GetParam().source);
    // A failed compile ends the test here, so the reader is not given output that was never
    // completed.
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    EXPECT_EQ(reader.programText(), GetParam().program);
}

// The printed form brackets every application and abstraction and splits several binders into
// nested ones, so grouping mistakes become visible. A binder is renamed when its name is already
// taken by an enclosing binder or a free variable: "~x. ~x. x" reads back with x_1 inside, while
// two binders side by side both keep x.
const SyntaxCase kSyntaxCases[] = {
    {"application is left-associative", "program ~f a b c. f a b c", "(~f.(~a.(~b.(~c.(((f a) b) c)))))"},
    {"parentheses group", "program ~f a b. f (a b)", "(~f.(~a.(~b.(f (a b)))))"},
    {"a lambda body reaches as far right as possible", "program ~f. f ~x. x f", "(~f.(f (~x.(x f))))"},
    {"backslash is a lambda too", "program \\x.\\y.y x", "(~x.(~y.(y x)))"},
    {"the Greek lambda too, also right before a name", "program \xCE\xBBx.\xCE\xBBy. y x", "(~x.(~y.(y x)))"},
    {"a byte order mark at the start is skipped", "\xEF\xBB\xBFprogram ~x. x", "(~x.x)"},
    {"several binders", "program (~x y z. z y x)", "(~x.(~y.(~z.((z y) x))))"},
    {"line comment", "program ~x. // not ~y.\n x", "(~x.x)"},
    {"apostrophe comment on one line", "program ~x. 'a (comment)' x 'more'", "(~x.x)"},
    {"unpaired apostrophe runs to the end of its line", "program ~x. x 'rest y z\n", "(~x.x)"},
    {"CR LF and lone CR line ends", "program ~x.\r\n x\r x", "(~x.(x x))"},
    {"semicolon ends the term", "program ~x. x;\n", "(~x.x)"},
    {"variable names with digits", "program ~x1 X2. x1 X2", "(~x1.(~X2.(x1 X2)))"},
    {"free variables stay free", "program f x", "(f x)"},
    {"shadowing binder is renamed", "program ~x. ~x. x", "(~x.(~x_1.x_1))"},
    {"outer variable stays visible past a renamed binder", "program ~x. (~x. x) x", "(~x.((~x_1.x_1) x))"},
    {"binder named like a free variable is renamed", "program y (~y. y)", "(y (~y_1.y_1))"},
    {"sibling binders keep their names", "program (~x. x) (~x. x)", "((~x.x) (~x.x))"},
    {"keyword-like variable names", "program ~defined programs. defined", "(~defined.(~programs.defined))"},
};

// Test names may not contain the spaces and punctuation of the descriptions, so the index is used
// instead; inserting a row therefore renames the tests after it.
INSTANTIATE_TEST_SUITE_P(Language, SyntaxTest, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The first definition leaves out the "=" and the second ends with ";", so the optional parts of
// the syntax are covered too. The reader prints a pointer as the name it points at, which is why
// _twiceid reads back as an application of two names.
TEST(SyntaxDefinitions, DefinitionsBecomeDeclarationsAndUsesPointAtThem) {
    ScratchFolder folder;
    CompileResult result = compileText(folder,
                                       "define _twice ~f x. f (f x)\n"
                                       "define _id = ~x. x;\n"
                                       "define _twiceid = _twice _id\n"
                                       "program _twiceid (_id z)\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    ASSERT_EQ(reader.declarations.size(), 3u);
    EXPECT_EQ(reader.declarations[0].name, "_twice");
    EXPECT_EQ(reader.declaration("_twice"), "(~f.(~x.(f (f x))))");
    EXPECT_EQ(reader.declaration("_twiceid"), "(_twice _id)");
    EXPECT_EQ(reader.programText(), "(_twiceid (_id z))");
}

// Both the program and _b refer to names that are defined further down, so names can be resolved
// only once the whole source has been read.
TEST(SyntaxDefinitions, DefinitionsMayBeUsedBeforeTheyStand) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, "program _b _a\ndefine _b = ~x. _a x\ndefine _a = ~y. y\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    EXPECT_EQ(reader.declaration("_b"), "(~x.(_a x))");
    EXPECT_EQ(reader.programText(), "(_b _a)");
}

// In _a the innermost binder captures x and becomes x_2. The count starts afresh for _b, whose
// binder keeps the plain name x although _a has used it.
TEST(SyntaxDefinitions, RenamingIsPerTermAndKeepsOtherNames) {
    ScratchFolder folder;
    CompileResult result = compileText(folder,
                                       "define _a = ~x. ~x. ~x. x\n"
                                       "define _b = ~x. ~y. x\n"
                                       "program _a _b\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    EXPECT_EQ(reader.declaration("_a"), "(~x.(~x_1.(~x_2.x_2)))");
    EXPECT_EQ(reader.declaration("_b"), "(~x.(~y.x))");
}

// Both names occur twice. The warning stands at the first occurrence, a at column 9 and b at
// column 18 inside the lambda; the later a at column 16 and b at column 21 add nothing.
TEST(SyntaxDefinitions, FreeVariableIsAWarningOncePerName) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, "program a (~x. a b) b\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    std::vector<std::string> lines = diagnosticLines(result.messages);
    // The count is asserted first because the lines are indexed right after.
    ASSERT_EQ(lines.size(), 2u) << result.messages;
    EXPECT_NE(lines[0].find("(1,9): warning: free variable a"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("(1,18): warning: free variable b"), std::string::npos) << lines[1];

    // Turning warnings off must silence the messages without changing the status, as a free
    // variable is no error.
    Options quiet;
    quiet.warnings = false;
    CompileResult silent = compileText(folder, "program a (~x. a b) b\n", quiet);
    EXPECT_EQ(silent.status, 0);
    EXPECT_TRUE(diagnosticLines(silent.messages).empty()) << silent.messages;
}

}  // namespace
}  // namespace vrk::testing
