// SPDX-License-Identifier: GPL-3.0-or-later
// Test files: how checks are framed, the messages for a broken one, and the
// compile of its terms, whose messages name the test file's own lines and
// columns.

#include "compile_support.h"

#include "compiler/test_compile.h"

#include <gtest/gtest.h>

#include <random>

namespace vrk {
namespace {

using testing::ScratchFolder;

// What the scan of a test file gives, together with the messages it wrote on the way, so that a
// test can check both.
struct Scan {
    TestFile file;
    std::string messages;
};

// The text is scanned from memory, so the name t.lct serves only for the messages and no such file
// has to exist. The messages are taken from the stream after the scan has finished.
Scan scan(const std::string& text) {
    std::ostringstream out;
    Diagnostics diagnostics(out, true);
    Scan result;
    result.file = scanTestFile(text, "t.lct", diagnostics);
    result.messages = out.str();
    return result;
}

// Turns the relation into the text it has in a test file, so that a mismatch is reported readably.
// The "?" is reached only by a value outside the enumeration.
std::string relationName(CheckRelation relation) {
    switch (relation) {
    case CheckRelation::Equal: return "=";
    case CheckRelation::Value: return "==";
    case CheckRelation::Diverges: return "diverges";
    }
    return "?";
}

TEST(TestFile, FramesEachKindOfCheck) {
    struct Case {
        std::string source;
        std::string relation;
        std::string text;  // as shown in the results
        int line;
    };
    // The text shown in the results is normalised: options and comments are dropped, runs of
    // blanks and line ends become one space, and a value is printed anew, so "[1,[2 ,3]" gains and
    // loses blanks as needed. The line is that of the word check, for instance 3 after an include
    // and an empty line.
    const Case cases[] = {
        {"check _fact _3 = _6", "=", "_fact _3 = _6", 1},
        {"include \"std.lcl\"\n\ncheck (~x. x) _3 == 3", "==", "(~x. x) _3 == 3", 3},
        {"check _omega diverges", "diverges", "_omega diverges", 1},
        // Continued over lines as a definition is, comments dropped from the text.
        {"check _fact\n   _3   // the argument\n   == 6\ndefine _a = _I", "==", "_fact _3 == 6", 1},
        // An "=" inside a comment is no relation; ";" ends the check.
        {"check _pair 'a = b' _1 _2 == (1, 2);", "==", "_pair _1 _2 == (1, 2)", 1},
        {"check _I\r\n= _I", "=", "_I = _I", 1},
        {"\xEF\xBB\xBF" "check _I = _I", "=", "_I = _I", 1},
        {"check [] _I x = x", "=", "_I x = x", 1},
        {"check _f == [ ]", "==", "_f == []", 1},
        {"check _f ==[1,[2 ,3],(true,false)]", "==", "_f == [1, [2, 3], (true, false)]", 1},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.source);
        EXPECT_EQ(s.messages, "") << c.source;
        // An assertion rather than an expectation, since the first check is taken from the vector
        // next.
        ASSERT_EQ(s.file.checks.size(), 1u) << c.source;
        const CheckItem& check = s.file.checks[0];
        EXPECT_EQ(relationName(check.relation), c.relation) << c.source;
        EXPECT_EQ(check.text, c.text) << c.source;
        EXPECT_EQ(check.pos.line, c.line) << c.source;
    }
}

TEST(TestFile, ReadsOptionsAndValues) {
    // The blanks inside the brackets vary on purpose, and the three checks between them use the
    // three strategies, both limits and a value that nests a list in a pair.
    const Scan s = scan(
        "check [applicative, steps 50000, objects 7] _f == (1, [true])\n"
        "check [ leftmost ] _g == 18446744073709551615\n"
        "check [normal] _h diverges\n");
    EXPECT_EQ(s.messages, "");
    ASSERT_EQ(s.file.checks.size(), 3u);
    const CheckOptions& first = s.file.checks[0].options;
    EXPECT_EQ(first.strategy, CheckStrategy::Applicative);
    EXPECT_EQ(first.steps, 50000u);
    EXPECT_EQ(first.objects, 7u);
    const CheckValue& pair = s.file.checks[0].value;
    // The kind is asserted before the parts are read, because items is indexed on the assumption
    // that there are two of them.
    ASSERT_EQ(pair.kind, CheckValue::Kind::Pair);
    EXPECT_EQ(pair.items[0].number, 1u);
    ASSERT_EQ(pair.items[1].kind, CheckValue::Kind::List);
    EXPECT_TRUE(pair.items[1].items[0].boolean);
    EXPECT_EQ(s.file.checks[1].options.strategy, CheckStrategy::Leftmost);
    // A limit that is not given stays unset, so it can be told apart from a number written in the
    // file.
    EXPECT_FALSE(s.file.checks[1].options.steps);
    // This is 2^64 - 1, the largest unsigned 64-bit number, which must be read without overflow.
    EXPECT_EQ(s.file.checks[1].value.number, 18446744073709551615u);
    EXPECT_EQ(s.file.checks[2].options.strategy, CheckStrategy::Normal);
}

// The definitions are kept where they stand, everything else blanked, so that
// the compiler reads them at their own lines and columns.
TEST(TestFile, KeepsTheDefinitionsInPlace) {
    const std::string text = "include \"std.lcl\" // all of it\ncheck _a = _b\ndefine _a = ~x.\n  x\ncheck _a == 1";
    const Scan s = scan(text);
    const std::string blankCheck(13, ' ');
    EXPECT_EQ(s.file.definitions,
              "include \"std.lcl\" // all of it\n" + blankCheck + "\ndefine _a = ~x.\n  x\n" + blankCheck);
    EXPECT_EQ(s.file.includes, std::vector<std::string>{"std.lcl"});
    ASSERT_EQ(s.file.checks.size(), 2u);
    // The same blanking is applied to a single term: what comes before it turns into blanks, with
    // the line ends kept, and what follows is cut off.
    const std::string term = onlySpan(text, s.file.checks[0].term);
    // The first match is the term of the first check, so this is the offset at which the blanked
    // text must begin to show something.
    const std::size_t at = text.find("_a = _b");
    EXPECT_EQ(term.size(), at + 2);  // the text ends with the term
    EXPECT_EQ(term.find_first_not_of(" \n"), at);
    EXPECT_EQ(std::count(term.begin(), term.end(), '\n'), 1);
}

TEST(TestFile, ReportsBrokenChecksWhereTheyAre) {
    struct Case {
        std::string source;
        std::string message;  // the first one
    };
    // The column is that of the offending word where there is one, and otherwise the place just
    // after the text that was read: "check _I" is 8 characters long, so its missing relation is
    // reported at column 9. An unclosed bracket is reported where it opens. A ";" ends the check
    // even inside a list, which is why "[1; 2]" counts as unbalanced.
    const Case cases[] = {
        {"check [fast] _I = _I",
         "'t.lct' (1,8): error: unknown option fast (the options are normal, applicative, leftmost, steps N and "
         "objects N)"},
        {"check [steps] _I = _I", "'t.lct' (1,13): error: steps needs a number, found ']'"},
        {"check [steps 12x] _I = _I", "'t.lct' (1,14): error: steps needs a number, found '12x'"},
        {"check [objects 4294967296] _I = _I", "'t.lct' (1,16): error: the number 4294967296 is too large for objects"},
        {"check [normal, applicative] _I = _I",
         "'t.lct' (1,16): error: more than one strategy for the check: applicative"},
        {"check [steps 10, normal, steps 20] _I = _I", "'t.lct' (1,26): error: more than one step limit for the check"},
        {"check [objects 10, objects 10] _I = _I", "'t.lct' (1,20): error: more than one object budget for the check"},
        {"check [normal _I = _I",
         "'t.lct' (1,15): error: expected ',' or ']' after an option of the check, found '_I'"},
        {"check [normal", "'t.lct' (1,7): error: missing ']' after the options of the check"},
        {"check _I\ncheck _K", "'t.lct' (1,9): error: expected '=', '==' or 'diverges' after the term of the check"},
        {"check = _I", "'t.lct' (1,7): error: missing term of the check before '='"},
        {"check diverges", "'t.lct' (1,7): error: missing term of the check before 'diverges'"},
        {"check", "'t.lct' (1,6): error: missing term after 'check'"},
        {"check [normal]", "'t.lct' (1,15): error: missing term of the check"},
        {"check _I =\n\ndefine _a = _I", "'t.lct' (1,10): error: missing expected term after '='"},
        {"check _I ==", "'t.lct' (1,10): error: missing value after '=='"},
        {"check _I == maybe",
         "'t.lct' (1,13): error: expected a value (a number, true, false, a list such as [1, 2] or a pair such as (1, "
         "true)), found 'maybe'"},
        {"check _I == [1, 2", "'t.lct' (1,13): error: unbalanced '[': it is not closed before the end of the check"},
        {"check _I == (1, 2, 3)", "'t.lct' (1,13): error: a pair has two parts, this one has 3"},
        {"check _I == [1; 2]", "'t.lct' (1,13): error: unbalanced '[': it is not closed before the end of the check"},
        {"check _I == 1 2", "'t.lct' (1,15): error: unexpected '2' after the value"},
        {"check _I = _I; _K", "'t.lct' (1,16): error: unexpected '_K' after the end of the check"},
        {"program _I",
         "'t.lct' (1,1): error: a test file has no program; write what to check as 'check TERM = EXPECTED'"},
        {"_I\ncheck _I = _I", "'t.lct' (1,1): error: expected 'include', 'define' or 'check', found '_I'"},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.source);
        // Some sources are broken in more than one place, such as the two checks without a
        // relation, so only the first line of the messages is compared.
        EXPECT_EQ(s.messages.substr(0, s.messages.find('\n')), c.message) << c.source;
        // One check may still be framed, as in the last case, where a sound check follows the
        // stray text.
        EXPECT_TRUE(s.file.checks.size() <= 1) << c.source;
    }
    // Each broken check is reported once and the others are still framed.
    const Scan s = scan("check [x] _I = _I\ncheck _I = _I\ncheck _K ==\ncheck _K == 1");
    EXPECT_EQ(testing::diagnosticLines(s.messages).size(), 2u);
    EXPECT_EQ(s.file.checks.size(), 2u);
}

TEST(TestFile, ValuesNestedTooDeeplyAreAnError) {
    // The brackets are balanced, so nothing but the depth of 2000 can be at fault; the limit keeps
    // nested values from using up the stack.
    const Scan s = scan("check _I == " + std::string(2000, '[') + std::string(2000, ']'));
    EXPECT_NE(s.messages.find("error: value nested too deeply (more than 1000 levels)"), std::string::npos);
}

// Whatever the bytes, framing reports and goes on: no crash, no span outside
// the text, and every framed check has its term.
TEST(TestFile, MutatedFilesAreFramedSafely) {
    // The base text holds an include, a definition, options, nested values, both kinds of comment,
    // a ";" and a check that diverges, so that small edits reach many paths of the scanner.
    const std::string base = "include \"std.lcl\"\ndefine _a = ~x. x\ncheck [normal, steps 5] _a _I = _I\n"
                             "check _a == [1, (2, true)]; check 'c' _omega diverges // end\n";
    // Mostly characters that mean something to the scanner. The last two are the bytes of the
    // Greek lambda, which are picked one at a time, so broken UTF-8 turns up as well.
    const std::string alphabet = "[](),;=~.\\'\"/_ax19 \n\r\xCE\xBB";
    // The seed is fixed and the sequence of mt19937 is laid down by the standard, so a failing
    // round comes back on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::string text = base;
        // Each round starts again from the base text and makes one to four edits, which keeps the
        // result close to a valid file.
        for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
            // The position may be the end of the text. Inserting is allowed there, but erasing and
            // replacing are not, so those two test the position first.
            const std::size_t at = random() % (text.size() + 1);
            const char c = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
            case 0: text.insert(at, 1, c); break;
            case 1:
                if (at < text.size())
                    text.erase(at, 1);
                break;
            default:
                if (at < text.size())
                    text[at] = c;
            }
        }
        std::ostringstream out;
        Diagnostics diagnostics(out, true);
        // Giving up after too many errors is an accepted end for a mutated file, so that exception
        // is caught and the next round goes on.
        try {
            const TestFile file = scanTestFile(text, "t.lct", diagnostics);
            // Blanking replaces characters one for one; a different length would mean that
            // definitions had moved from their places.
            ASSERT_EQ(file.definitions.size(), text.size()) << text;
            for (const CheckItem& check : file.checks) {
                // A framed check must have a term that is not empty. The expected part is held
                // only to the end of the text, with no demand that it contain anything.
                ASSERT_LT(check.term.begin, check.term.end) << text;
                ASSERT_LE(check.term.end, text.size()) << text;
                ASSERT_LE(check.expected.end, text.size()) << text;
            }
        } catch (const TooManyErrors&) {
        }
    }
}

// ---- The compile of a test file --------------------------------------------

struct Compiled {
    TestCompile compile;
    // One entry per line, in the order in which the messages were written.
    std::vector<std::string> messages;
};

// Writes the text as t.lct into the folder and compiles it with the library from the source tree.
// A path in placedAt makes the compiler treat the file as standing there, although it is still
// read from where it was written.
Compiled compileTests(const ScratchFolder& folder, const std::string& text, const Options& options = {},
                      std::string placedAt = {}) {
    std::ostringstream out;
    // Warnings and message form are handed over here as well as in the options, so that both
    // follow the same choice.
    Diagnostics diagnostics(out, options.warnings, options.messageForm);
    Compiled result;
    const std::string name = folder.write("t.lct", text);
    result.compile =
        compileTestFile({name, std::move(placedAt), std::nullopt}, options, testing::sourceLibrary(), diagnostics);
    // Messages without the scratch folder's path.
    const std::string root = folder.root().string() + "/";
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
        // A line may name more than one path, so the search is repeated until the root is gone.
        // Each turn shortens the line, so the loop ends.
        for (std::size_t at; (at = line.find(root)) != std::string::npos;)
            line.erase(at, root.size());
        result.messages.push_back(line);
    }
    return result;
}

TEST(TestCompile, CompilesEveryCheckWithTheDefinitionsOfTheFile) {
    ScratchFolder folder;
    folder.write("lib.lcl", "define _twice = ~g v. g (g v)\n");
    folder.write("prog.lcp", "include \"std.lcl\"\ndefine _double = ~n. _add n n\nprogram _double _2\n");
    // The test file includes the standard library only by way of prog.lcp, so names such as _4 and
    // _omega show that nested includes reach the checks.
    const Compiled c = compileTests(folder,
                                    "include \"lib.lcl\"\ninclude \"prog.lcp\"\n"
                                    "check _twice _double _1 = _4\ncheck _double _1 == 2\ncheck _omega diverges\n");
    EXPECT_TRUE(c.compile.compiled);
    EXPECT_EQ(c.messages, std::vector<std::string>{});
    ASSERT_EQ(c.compile.checks.size(), 3u);
    // Term and expected term are each compiled to the text of a complete file with its own program
    // section.
    EXPECT_NE(c.compile.checks[0].term.find("@PRG"), std::string::npos);
    EXPECT_NE(c.compile.checks[0].expected.find("@PRG"), std::string::npos);
    // A check against a value has no second term to compile, so this text stays empty.
    EXPECT_EQ(c.compile.checks[1].expected, "");
    EXPECT_TRUE(std::filesystem::exists(folder.path("t.lct")));
    // An included program contributes its definitions only; it is not compiled to a file of its
    // own.
    EXPECT_FALSE(std::filesystem::exists(folder.path("prog.vrk")));
}

TEST(TestCompile, MessagesNameTheTestFileAtTheirPlace) {
    ScratchFolder folder;
    // This source has mistakes in a definition and in two of its checks, and only the one in the
    // definition may be reported.
    const Compiled c = compileTests(folder,
                                    "include \"std.lcl\"\ndefine _a = _nosuch\n"
                                    "check _I = _I\n"
                                    "check [normal]   _mul _2 _missing\n   = _b\n"
                                    "check _I (~x. x == 1\n");
    EXPECT_FALSE(c.compile.compiled);
    EXPECT_TRUE(c.compile.checks.empty());
    // The definitions come first; the checks are not compiled after an error in them.
    EXPECT_EQ(c.messages, std::vector<std::string>{"'t.lct' (2,13): error: unknown definition _nosuch"});

    // Here the definitions are sound, so the checks are compiled and each mistake is reported at
    // its own place in the file.
    const Compiled checks = compileTests(folder,
                                         "include \"std.lcl\"\n"
                                         "check [normal]   _mul _2 _missing\n   = _b\n"
                                         "check _I (~x. x == 1\n"
                                         "check free == 1\n"
                                         "check ~x y. == 1\n"
                                         "check _I = (~x.\n\n"
                                         "check _I = _I\n");
    EXPECT_EQ(checks.messages, (std::vector<std::string>{
                                   "'t.lct' (2,26): error: unknown definition _missing",
                                   "'t.lct' (3,6): error: unknown definition _b",
                                   "'t.lct' (4,10): error: unbalanced parenthesis: '(' is not closed before the end "
                                   "of the check",
                                   "'t.lct' (5,7): warning: free variable free (bound by no lambda)",
                                   // Found where the check's term ends, not at the end of the file.
                                   "'t.lct' (6,12): error: missing body of the lambda, found the end of the check",
                                   "'t.lct' (7,16): error: missing body of the lambda, found the end of the check",
                               }));
    // The definitions compiled, so each check keeps its own first error.
    EXPECT_FALSE(checks.compile.compiled);
    // The two flags differ here: the definitions are usable although the file as a whole did not
    // compile.
    EXPECT_TRUE(checks.compile.definitionsCompiled);
    // Checks with errors keep their places in the list, so an index still means the same check as
    // in the file.
    ASSERT_EQ(checks.compile.checks.size(), 6u);
    std::vector<std::string> errors;
    for (const CompiledCheck& check : checks.compile.checks)
        errors.push_back(check.error ? std::to_string(check.error->pos.line) + ": " + check.error->text : "");
    // The first check has two errors but keeps only _missing, the earlier one. The third has just
    // a warning, so its entry is empty, like that of the last check, which has no fault.
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "2: unknown definition _missing",
                          "4: unbalanced parenthesis: '(' is not closed before the end of the check",
                          "",
                          "6: missing body of the lambda, found the end of the check",
                          "7: missing body of the lambda, found the end of the check",
                          "",
                      }));
    // A check that failed has no compiled term, while the sound one at the end has its term in
    // spite of the errors before it.
    EXPECT_TRUE(checks.compile.checks[0].term.empty());
    EXPECT_FALSE(checks.compile.checks[5].term.empty());
}

// The test file's syntax, which is its own whatever a submission defines:
// names are not looked up and includes not read.
TEST(TestCompile, ParsingAloneFindsTheMistakesOfTheTestFileItself) {
    struct Case {
        std::string source;
        std::string messages;
    };
    // The first case names an include that does not exist and several undefined names, and must
    // still pass. The messages tell apart where a term ran out: at the end of the check for a
    // check, at the end of the file for a definition.
    const Case cases[] = {
        {"include \"answers.lcl\"\ndefine _a = _b\ncheck _nosuch _1 == 1\ncheck _a = _c\n", ""},
        {"check (_f == 1",
         "'t.lct' (1,7): error: unbalanced parenthesis: '(' is not closed before the end of the check\n"},
        {"check _f = ~x.\ncheck _g == 1",
         "'t.lct' (1,15): error: missing body of the lambda, found the end of the check\n"},
        {"check \"x\" == 1", "'t.lct' (1,7): error: unexpected the file name \"x\" in a term\n"},
        {"define _h = (~x. x\ncheck _h == 1",
         "'t.lct' (1,13): error: unbalanced parenthesis: '(' is not closed before the end of the file\n"},
    };
    for (const Case& c : cases) {
        const Scan s = scan(c.source);
        // The scan has to be silent, so that whatever is reported afterwards comes from the
        // parsing alone.
        ASSERT_EQ(s.messages, "") << c.source;
        std::ostringstream out;
        Diagnostics diagnostics(out, true);
        // The result must be true exactly when nothing was reported.
        EXPECT_EQ(parseTestFile(s.file, "t.lct", diagnostics), c.messages.empty()) << c.source;
        EXPECT_EQ(out.str(), c.messages) << c.source;
    }
}

TEST(TestCompile, MessagesInTheFormAsked) {
    ScratchFolder folder;
    Options gnu;
    gnu.messageForm = MessageForm::Gnu;
    const Compiled c = compileTests(folder, "include \"std.lcl\"\ncheck _x = _I\n", gnu);
    EXPECT_EQ(c.messages, std::vector<std::string>{"t.lct:2:7: error: unknown definition _x"});
}

// Grading places the test file in a submission's folder: its includes are
// found there first, and its messages still name it as given.
TEST(TestCompile, IncludesAreLookedForWhereTheFileIsPlaced) {
    ScratchFolder folder;
    folder.write("answers.lcl", "define _answer = ~f x. x\n");
    // The definition _broken is left open on purpose: its error shows which of the two answers.lcl
    // files was read.
    folder.write("student/answers.lcl", "define _answer = ~x. x\ndefine _broken = (\n");
    const std::string tests = "include \"answers.lcl\"\ncheck _answer = _answer\n";
    // Without a place of its own the test file finds the sound answers.lcl beside it and compiles.
    EXPECT_TRUE(compileTests(folder, tests).compile.compiled);
    // Only the path is given; no t.lct is written into the student folder. The include is then
    // looked up there, and the broken file is found before the sound one.
    const Compiled placed = compileTests(folder, tests, {}, folder.path("student/t.lct"));
    EXPECT_FALSE(placed.compile.compiled);
    EXPECT_EQ(placed.messages, std::vector<std::string>{"'student/answers.lcl' (2,18): error: unbalanced parenthesis: "
                                                        "'(' is not closed before the end of the file"});
}

TEST(TestCompile, AMissingTestFileIsAnError) {
    std::ostringstream out;
    Diagnostics diagnostics(out, true);
    const TestCompile compile = compileTestFile({"/nonexistent/t.lct", {}, std::nullopt}, {}, {}, diagnostics);
    EXPECT_FALSE(compile.compiled);
    EXPECT_EQ(out.str(), "'/nonexistent/t.lct' (1,1): error: cannot read the test file: file not found\n");
}

}  // namespace
}  // namespace vrk
