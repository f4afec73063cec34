// SPDX-License-Identifier: GPL-3.0-or-later
// Compiles held in memory: they give the messages a compile of the same file
// gives and write nothing; a typed term sees exactly the definitions it is
// given; the source index finds definitions across includes.

#include "compile_support.h"

#include "compiler/check.h"
#include "compiler/source_index.h"

#include <gtest/gtest.h>

namespace vrk {
namespace {

using testing::ScratchFolder;

// Tests the calls that work on text in memory: checkSource() for a whole source under a path it
// need not exist at, compileTerm() for a single term with chosen files, and indexSource() for
// definitions and includes. Scratch folders supply the files that includes refer to. The
// transcript goes through the same filter as the output of a compile on disk, so the two can be
// compared line by line.
std::vector<std::string> messageLines(const MemoryCompile& result) {
    return testing::diagnosticLines(result.transcript);
}

const char* const kLibrary = "define _twice = ~g v. g (g v)\n";

TEST(MemoryCompile, UnsavedTextGivesTheMessagesOfACompileOfTheSavedFile) {
    // The rows cover different stages: unknown names, a cycle, syntax, a missing include, a second
    // program and a duplicate. The tab and the CRLF line ends are there because the compared lines
    // contain columns.
    const std::vector<std::string> broken = {
        "include \"std.lcl\"\nprogram _mul _2 _nosuch\n",
        "define _a = _b\ndefine _b = _a\nprogram _a\n",
        "define _x = (~y. y\nprogram _x y\n",
        "include \"missing.lcl\"\ninclude \"lib.lcl\"\nprogram _twice\n\tfree\n",
        "define _f = ~x x\nprogram _f\nprogram _f\n",
        "define _i = ~x. x\r\ndefine _i = ~y. y\r\nprogram \\q. q z\r\n",
    };
    for (const std::string& source : broken) {
        ScratchFolder folder;
        folder.write("lib.lcl", kLibrary);
        const std::string path = folder.path("main.lcp");
        // Has to run before compileText(), which writes main.lcp at this same path; in the other
        // order the check for an unwritten file would fail. Sharing the path keeps the file names
        // in both sets of messages equal.
        const MemoryCompile inMemory = checkSource(path, source, {}, testing::sourceLibrary());
        EXPECT_FALSE(testing::exists(path)) << "the check wrote the source";
        const testing::CompileResult onDisk = testing::compileText(folder, source);
        EXPECT_EQ(messageLines(inMemory), testing::diagnosticLines(onDisk.messages)) << source;
        EXPECT_EQ(inMemory.status, onDisk.status) << source;
        // Two empty lists would compare equal, so this keeps a row without any message from
        // passing unnoticed.
        EXPECT_FALSE(messageLines(inMemory).empty()) << source;
    }
}

TEST(MemoryCompile, ACheckWritesNothingAndReturnsTheCompiledProgram) {
    ScratchFolder folder;
    const std::string path = folder.path("ok.lcp");
    const MemoryCompile result = checkSource(path, "program (~x. x) y\n", {}, testing::sourceLibrary());
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.compiled.find("@PRG"), std::string::npos);
    // Neither an output nor the source itself may appear, since the text was only passed in.
    EXPECT_TRUE(std::filesystem::is_empty(folder.root()));
    ASSERT_EQ(result.messages.size(), 1u);  // the free variable
    EXPECT_EQ(result.messages[0].kind, Message::Kind::Warning);
    EXPECT_EQ(result.messages[0].pos.line, 1);
    // "program (~x. x) " is 16 characters long, which puts the unbound y at column 17.
    EXPECT_EQ(result.messages[0].pos.column, 17);
}

// Which definitions a typed term sees, and that the files' own programs are left out.
TEST(MemoryCompile, ATermSeesTheDefinitionsOfItsFilesOrTheStandardLibrary) {
    ScratchFolder folder;
    const std::string library = folder.write("lib.lcl", kLibrary);
    // The program uses an unknown name on purpose: if it were compiled along with the term, the
    // rows that use this file would fail.
    const std::string program = folder.write("prog.lcp", "include \"lib.lcl\"\ndefine _own = ~z. z\nprogram _nosuch\n");
    const std::string other = folder.write("other.lcp", "include \"std.lcl\"\nprogram _succ _0\n");
    struct Case {
        const char* term;
        std::vector<std::string> files;
        bool compiles;
    };
    // With no files a term sees the standard library; with files it sees just what they define or
    // include. In the last row _own comes from prog.lcp and _succ from the std.lcl that other.lcp
    // includes.
    const std::vector<Case> cases = {
        {"_own _twice", {program}, true},  // its defines and its includes; its broken program is left out
        {"_twice _twice", {library}, true},
        {"_add _2 _2", {}, true},  // the standard library
        {"_twice", {}, false},
        {"_add _2 _2", {program}, false},        // a program that does not include it does not see it
        {"_own _succ", {program, other}, true},  // several files
    };
    for (const Case& c : cases) {
        std::vector<RootSource> roots;
        for (const std::string& file : c.files)
            roots.push_back({file, std::nullopt, RootSource::Role::Program});
        const MemoryCompile result = compileTerm(c.term, roots, {}, testing::sourceLibrary());
        EXPECT_EQ(result.status == 0, c.compiles) << c.term << "\n" << result.transcript;
    }
}

TEST(MemoryCompile, TermErrorsNameTheTermOnLineOne) {
    // The '(' at column 7 is never closed. _nosuch is unknown as well, so only the first message
    // is examined.
    const MemoryCompile result = compileTerm("_succ (_nosuch _0", {}, {}, testing::sourceLibrary());
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages[0].file, kTermName);
    EXPECT_EQ(result.messages[0].pos.line, 1);
    EXPECT_EQ(result.messages[0].pos.column, 7);
    EXPECT_NE(result.messages[0].text.find("unbalanced parenthesis"), std::string::npos);
}

TEST(SourceIndex, FindsDefinitionsAcrossIncludesAndNamesMissingOnes) {
    ScratchFolder folder;
    // The text kept for _twice runs from "define" to the end of its last line, including the
    // comment there but not the one on the line above. Its name position is that of _twice itself,
    // column 8 after "define ".
    folder.write("sub/lib.lcl", "// twice\ndefine _twice = ~g v.\n    g (g v)   // g twice\ndefine _k = ~a b. a\n");
    const std::string path = folder.path("main.lcp");
    // main.lcp is never written; its text is passed in. The missing gone.lcl must not keep the
    // definitions after it out of the index.
    const SourceIndex index =
        indexSource(path, "include \"sub/lib.lcl\"\ninclude \"gone.lcl\"\ndefine _own = _twice _k\nprogram _own\n", {},
                    {});
    const DefinitionSite* twice = findDefinition(index, "_twice");
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->file, folder.path("sub/lib.lcl"));
    EXPECT_EQ(twice->namePos.line, 2);
    EXPECT_EQ(twice->namePos.column, 8);
    EXPECT_EQ(twice->text, "define _twice = ~g v.\n    g (g v)   // g twice");
    const DefinitionSite* own = findDefinition(index, "_own");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->file, path);
    EXPECT_EQ(findDefinition(index, "_nosuch"), nullptr);
    ASSERT_EQ(index.includes.size(), 2u);
    EXPECT_EQ(index.includes[0].target, folder.path("sub/lib.lcl"));
    // An include that was not found keeps its place in the list, with an empty target and the
    // places searched in lookedFor.
    EXPECT_TRUE(index.includes[1].target.empty());
    EXPECT_NE(index.includes[1].lookedFor.find("gone.lcl"), std::string::npos);
}

}  // namespace
}  // namespace vrk
