// SPDX-License-Identifier: GPL-3.0-or-later
// Every kind of error, with the position it points at, in the one-line form
// 'FILE' (LINE,COL): error: TEXT; and nothing is written after an error.

#include "compile_support.h"
#include "compiler/diagnostics.h"
#include "compiler/lexer.h"
#include "compiler/parser.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <sstream>

namespace vrk::testing {
namespace {

// Compiles faulty sources and checks what the compiler says about them and where it points. Rows
// of this type drive one parameterized test: each source is compiled in its own scratch folder
// beside an older output file, and the first error line must carry the expected position and text
// while the older file stays unchanged. The remaining tests look at what follows an error: later
// items still being checked, one message per rejected text, the limit on errors, and a parse on a
// stack too small for it. The rows hold plain pointers, so text built at run time has to outlive
// the test registration.
struct ErrorCase {
    const char* what;
    const char* source;
    const char* position;  // "(LINE,COL)"
    const char* text;      // a part of the message text
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ErrorCase. With it a failing case shows its description instead of the struct's raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.what; }

class ErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, FirstErrorNamesFileAndPosition) {
    const ErrorCase& c = GetParam();
    ScratchFolder folder;
    // Planted before the compile, under the name the output would get, so that a failed compile
    // which truncates, replaces or deletes an earlier result is noticed.
    const std::string older = folder.write("main.vrk", "older file\n");
    CompileResult result = compileText(folder, c.source);
    EXPECT_EQ(result.status, 1) << result.messages;
    std::vector<std::string> lines = diagnosticLines(result.messages);
    std::string firstError;
    // Passes over lines of other kinds, such as warnings. If no line matches, firstError stays
    // empty and the prefix check below fails.
    for (const std::string& line : lines)
        if (line.find("): error: ") != std::string::npos) {
            firstError = line;
            break;
        }
    std::string expectedStart = "'";
    expectedStart += folder.path("main.lcp");
    expectedStart += "' ";
    expectedStart += c.position;
    expectedStart += ": error: ";
    // Searching backwards from index 0 can match only at index 0, so this is a "starts with" test
    // on file, position and kind together.
    EXPECT_EQ(firstError.rfind(expectedStart, 0), 0u) << result.messages;
    // An empty text would be found in every line, so a row needs a real fragment of its message.
    EXPECT_NE(firstError.find(c.text), std::string::npos) << firstError;
    EXPECT_EQ(readFile(older), "older file\n") << "an older compiled file must stay as it was";
}

// Lines and columns count from 1, and columns count characters: in "program ~x. x # y" eight
// characters precede '~' at column 9, which puts '#' at column 15, and a leading byte order mark
// does not shift that. Something missing is reported at what stands in its place, or just past the
// end: "program ~x." has 11 characters, hence (1,12). An unclosed parenthesis is reported at the
// opening one instead. The empty last row is dropped by errorCases(), so new rows belong above it.
const ErrorCase kErrorCases[] = {
    {"unexpected character", "program ~x. x # y", "(1,15)", "unexpected character '#'"},
    {"unexpected control character", "program ~x.\n  x \x01", "(2,5)", "unexpected character U+0001"},
    {"a letter beyond ASCII is named as itself", "program ~x. x \xC3\xA9t\xC3\xA9", "(1,15)",
     "unexpected character '\xC3\xA9' (U+00E9) (names use the letters a to z and A to Z; a lambda is written ~, \\ or "
     "\xCE\xBB)"},
    {"a byte that is no UTF-8", "program ~x. x \xE9t\xE9", "(1,15)", "unexpected byte 0xE9 (not a UTF-8 character)"},
    {"columns count after a byte order mark", "\xEF\xBB\xBFprogram ~x. x #", "(1,15)", "unexpected character '#'"},
    {"number", "program ~x. 42", "(1,13)", "unexpected number 42"},
    {"underscore in a variable", "program ~x. x_1", "(1,13)", "'_' is not allowed in the variable name x_1"},
    {"bare underscore", "program _ x", "(1,9)", "needs letters or digits after '_'"},
    {"unclosed parenthesis", "program (a (b c)\n", "(1,9)", "unbalanced parenthesis: '(' is not closed"},
    {"unclosed before keyword", "define _a = (x\ndefine _b = y\nprogram _a", "(1,13)", "unbalanced parenthesis"},
    {"stray closing parenthesis", "program a b) c", "(1,12)", "unbalanced parenthesis: ')' without a matching '('"},
    {"empty parentheses", "program a ()", "(1,12)", "missing term between '(' and ')'"},
    {"missing dot", "program ~x y x", "(1,15)", "missing '.' after the variables"},
    {"missing dot before parenthesis", "program ~x (x)", "(1,12)", "missing '.'"},
    {"missing dot names the lambda's line", "define _a = ~x y\n  x\nprogram _a", "(3,1)",
     "found 'program' (the lambda begins at line 1, column 13)"},
    {"missing body names the lambda's line", "define _a = ~x.\n\ndefine _b = _a\nprogram _b", "(3,1)",
     "missing body of the lambda, found 'define' (the lambda begins at line 1, column 13)"},
    {"missing variable", "program ~. x", "(1,10)", "missing variable after '~'"},
    {"definition name as binder", "program ~_a. x", "(1,10)", "a lambda binds variables"},
    {"missing body at the end", "program ~x.", "(1,12)", "missing body of the lambda"},
    {"missing body before parenthesis", "program (~x.)", "(1,13)", "missing body of the lambda"},
    {"missing definition name", "define x = y\nprogram x", "(1,8)", "expected a definition name"},
    {"missing definition term", "define _a =\nprogram _a", "(2,1)", "missing term of the definition _a"},
    {"missing program term", "define _a = x\nprogram ;", "(2,9)", "missing program term"},
    {"text outside any item", "x y\nprogram x", "(1,1)", "expected 'define', 'include' or 'program'"},
    {"unknown definition", "program ~x. _nothing x", "(1,13)", "unknown definition _nothing"},
    {"duplicate definition", "define _a = x\n\ndefine _a = y\nprogram _a", "(3,8)",
     "duplicate definition of _a (the first one is in"},
    {"direct definition cycle", "define _f = ~x. _f x\nprogram _f", "(1,17)", "definition cycle _f -> _f"},
    {"cycle through others", "define _a = _b\ndefine _b = ~x. _c\ndefine _c = _a x\nprogram _a", "(3,13)",
     "definition cycle _a -> _b -> _c -> _a"},
    {"cycle points to a fixed-point combinator", "define _f = _f\nprogram _f", "(1,13)", "_Y of the standard library"},
    {"no program", "define _a = ~x. x\n", "(1,1)", "no program"},
    {"two programs", "program a\nprogram b\n", "(2,1)", "a second program"},
    {"missing include name", "include std.lcl\nprogram a", "(1,9)", "expected a file name in double quotes"},
    {"unterminated include name", "include \"std.lcl\nprogram a", "(1,9)", "missing closing '\"'"},
    {"include not found", "include \"nowhere.lcl\"\nprogram a", "(1,9)", "include file \"nowhere.lcl\" not found"},
    {"include of itself", "include \"main.lcp\"\nprogram a", "(1,9)", "include cycle"},
    {"too deep nesting", "", "", ""},  // replaced below
};

// A case whose source is built rather than written out.
std::vector<ErrorCase> errorCases() {
    // Static because the rows keep only c_str() pointers, which the tests read long after this
    // function has returned.
    static const std::string deep = "program " + std::string(kMaxNesting + 5, '(') + "x";
    // One character over the limit. The message expected below spells out both numbers, 241 and
    // 240, so it has to change together with kMaxVariableName.
    static const std::string longName = "program ~x. " + std::string(kMaxVariableName + 1, 'v');
    // The end is moved back by one to leave out the empty placeholder row; the two built cases are
    // then appended to the copy.
    std::vector<ErrorCase> cases(std::begin(kErrorCases), std::end(kErrorCases) - 1);
    // The first '(' is at column 9, so column 10009 is the 10001st one. The position is written
    // out and has to follow any change of kMaxNesting.
    cases.push_back({"too deep nesting", deep.c_str(), "(1,10009)", "term nested too deeply"});
    cases.push_back({"variable name too long", longName.c_str(), "(1,13)", "241 characters long; at most 240"});
    return cases;
}

// Test names must be unique and free of spaces and punctuation, which the descriptions are not, so
// the index is used. Inserting a row therefore renames the cases after it.
INSTANTIATE_TEST_SUITE_P(Kinds, ErrorTest, ::testing::ValuesIn(errorCases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// Legal nesting parsed on a stack too small for it is refused with a message,
// not a crash (compile() itself gives the parser a large stack).
TEST(ErrorRecovery, DeepNestingIsGuardedAgainstTheRealStack) {
    // Balanced and one level below kMaxNesting, so that the refusal has to come from the check of
    // the real stack and not from the fixed nesting limit.
    const std::string source = "program " + std::string(kMaxNesting - 1, '(') + "x" + std::string(kMaxNesting - 1, ')');
    std::ostringstream out;
    // Carries input and result through the single pointer a pthread function receives. It lives in
    // this test's frame, which is sound only because the thread is joined before the frame ends.
    struct Call {
        const std::string* source;
        std::ostringstream* out;
        std::size_t items = 0;
    } call{&source, &out};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // std::thread has no setting for the stack size; pthread attributes do. 512 KiB has to stay
    // too little for kMaxNesting - 1 levels, or the expected message never appears.
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto* c = static_cast<Call*>(argument);
                      Diagnostics diagnostics(*c->out, true);
                      TermArena arena;
                      TokenStream tokens(*c->source, "deep.lcp", diagnostics);
                      // Only the number of items leaves the thread; the arena, tokens and
                      // diagnostics are destroyed when its function returns.
                      c->items = parse(tokens, "deep.lcp", arena, diagnostics).size();
                      return nullptr;
                  },
                  &call),
              0);
    // The thread writes call.items and out without a lock, so neither may be read before this
    // join.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(call.items, 1u);  // the program, abandoned
    EXPECT_NE(out.str().find("term nested too deeply for the compiler's stack"), std::string::npos)
        << out.str().substr(0, 400);
}

TEST(ErrorRecovery, ReportsErrorsOfLaterItemsAndCountsThem) {
    ScratchFolder folder;
    // One error per item: '(' at (1,13), the '.' where a variable should be at (2,14), and _c at
    // (3,15). The broken _a and _b still count as defined, otherwise the last line would add two
    // more unknown names.
    CompileResult result = compileText(folder, "define _a = (x\ndefine _b = ~.y\nprogram _a _b _c\n");
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> lines = diagnosticLines(result.messages);
    ASSERT_EQ(lines.size(), 3u) << result.messages;
    EXPECT_NE(lines[0].find("(1,13)"), std::string::npos);
    EXPECT_NE(lines[1].find("(2,14)"), std::string::npos);
    EXPECT_NE(lines[2].find("(3,15): error: unknown definition _c"), std::string::npos) << lines[2];
    EXPECT_NE(result.messages.find("3 errors; nothing written"), std::string::npos) << result.messages;
}

// Text the lexer rejects ends its item: the parser and the resolver say
// nothing more about it (no "missing variable" after a bad binder, no
// free-variable warning for a misspelt name).
TEST(ErrorRecovery, RejectedTextGivesOneMessage) {
    // Each source has text after or around the rejected part that could draw a second message,
    // such as the unbound y behind '#', or "y z" outside any item. In the last one a valid
    // character, a stray byte and another valid character form one run and share one message.
    const char* const sources[] = {
        "program ~1x. x",    "program (~x. x) # y",         "program ~x. a_b",
        "program ~x y_1. x", "define _a = _ x\nprogram _a", "program ~x. x\n# y z\n",
        "program ~x. x \xC3\xA9\xE9\xCE\xB1 y",  // a run of characters beyond ASCII, one not UTF-8
    };
    for (const char* source : sources) {
        ScratchFolder folder;
        CompileResult result = compileText(folder, source);
        EXPECT_EQ(result.status, 1) << source;
        EXPECT_EQ(diagnosticLines(result.messages).size(), 1u) << source << "\n" << result.messages;
    }
}

TEST(ErrorRecovery, StopsAfterTwentyErrors) {
    ScratchFolder folder;
    std::string source;
    // Each line names a different missing definition, and each after the first is also a second
    // program, so there are at least 30 errors to find, well above the limit.
    for (int i = 0; i < 30; ++i)
        source += "program _missing" + std::to_string(i) + "\n";
    CompileResult result = compileText(folder, source);
    EXPECT_EQ(result.status, 1);
    int errors = 0;
    // The comparison adds 1 for an error line and 0 for any other.
    for (const std::string& line : diagnosticLines(result.messages))
        errors += line.find(": error: ") != std::string::npos;
    EXPECT_EQ(errors, Diagnostics::kMaxErrors);
    EXPECT_NE(result.messages.find("too many errors"), std::string::npos);
    EXPECT_FALSE(exists(result.vrkPath));
}

TEST(ErrorRecovery, ProgramInALibraryIsAnError) {
    ScratchFolder folder;
    // The same file is used in two ways, included and compiled directly. Both must point at its
    // own 'program' at (2,1), but the wording differs.
    folder.write("bad.lcl", "define _x = ~x. x\nprogram _x\n");
    CompileResult result = compileText(folder, "include \"bad.lcl\"\nprogram _x\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.messages.find("bad.lcl' (2,1): error: an included file may not contain a program"),
              std::string::npos)
        << result.messages;

    CompileResult direct = compileFile(folder.path("bad.lcl"));
    EXPECT_EQ(direct.status, 1);
    EXPECT_NE(direct.messages.find("(2,1): error: a library may not contain a program"), std::string::npos)
        << direct.messages;
}

}  // namespace
}  // namespace vrk::testing
