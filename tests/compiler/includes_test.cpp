// SPDX-License-Identifier: GPL-3.0-or-later
// Where includes are found, that each file is read once and in place, and
// include cycles.

#include "compile_support.h"
#include "vrk_reader.h"

#include <gtest/gtest.h>

namespace vrk::testing {
namespace {

// Compiles main.lcp of `folder`, which includes "which.lcl"; returns which
// copy of which.lcl was read.
std::string whichWasRead(const ScratchFolder& folder) {
    Options options;
    // The order of these two matters to the test. The installed folder is not among them; it goes
    // to compileFile() as a separate argument.
    options.libraryDirs = {folder.path("first"), folder.path("second")};
    CompileResult result = compileFile(folder.path("src/main.lcp"), options, {folder.path("installed")});
    // A failure comes back as text too, so the caller can examine the "not found" message through
    // the same helper.
    if (result.status != 0)
        return "error: " + result.messages;
    // Each copy defines _which as a different free variable, such as beside or first, so the body
    // of the compiled declaration tells which file was read.
    return VrkReader(result.compiled).declaration("_which");
}

TEST(Includes, SearchOrderIsBesideThenLibraryPathThenInstalled) {
    ScratchFolder folder;
    folder.write("src/main.lcp", "include \"which.lcl\"\nprogram _which\n");
    folder.write("src/which.lcl", "define _which = beside\n");
    folder.write("first/which.lcl", "define _which = first\n");
    folder.write("second/which.lcl", "define _which = second\n");
    folder.write("installed/which.lcl", "define _which = installed\n");
    // All four copies exist at this point. Each step below removes the one that was just found, so
    // the next place in the order has to show; removing them in another order would prove less.
    EXPECT_EQ(whichWasRead(folder), "beside");
    std::filesystem::remove(folder.path("src/which.lcl"));
    EXPECT_EQ(whichWasRead(folder), "first");
    std::filesystem::remove(folder.path("first/which.lcl"));
    EXPECT_EQ(whichWasRead(folder), "second");
    std::filesystem::remove(folder.path("second/which.lcl"));
    EXPECT_EQ(whichWasRead(folder), "installed");
    std::filesystem::remove(folder.path("installed/which.lcl"));
    std::string missing = whichWasRead(folder);
    EXPECT_NE(missing.find("include file \"which.lcl\" not found (looked for"), std::string::npos) << missing;
    // The ')' right after the path shows that the installed folder is the last place listed.
    EXPECT_NE(missing.find("installed/which.lcl)"), std::string::npos) << missing;
}

// An unknown definition that a library of the library path defines: the
// message says what to include; the standard library is offered whole.
TEST(Includes, UnknownDefinitionNamesTheLibraryThatDefinesIt) {
    ScratchFolder folder;
    folder.write("src/near.lcl", "define _near = ~x. x\n");
    // other.lcl is never written, so the search for a defining library has to cope with an include
    // it cannot find.
    folder.write("first/mine.lcl", "include \"other.lcl\"\ndefine _mine = ~x. x\n");
    // std.lcl only includes topic.lcl, yet the advice for _topic must name std.lcl.
    folder.write("installed/std.lcl", "include \"topic.lcl\"\n");
    folder.write("installed/topic.lcl", "define _topic = ~x. x\n");
    folder.write("src/main.lcp", "program _near _mine _topic _nowhere\n");
    Options options;
    options.libraryDirs = {folder.path("first")};
    CompileResult result = compileFile(folder.path("src/main.lcp"), options, {folder.path("installed")});
    std::vector<std::string> lines = diagnosticLines(result.messages);
    // Stops here on a wrong count, because the loop below uses the line number as an index into
    // endings.
    ASSERT_EQ(lines.size(), 4u) << result.messages;
    const char* const endings[] = {
        "unknown definition _near (_near is defined in near.lcl: add include \"near.lcl\")",
        "unknown definition _mine (_mine is defined in mine.lcl: add include \"mine.lcl\")",
        "unknown definition _topic (_topic is defined in std.lcl: add include \"std.lcl\")",
        "unknown definition _nowhere",
    };
    // Comparing the end of the line also shows that _nowhere, which no library defines, gets no
    // advice after its name.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].ends_with(endings[i])) << lines[i];
}

TEST(Includes, EachFileIsReadOnceWhereItsFirstIncludeStands) {
    ScratchFolder folder;
    folder.write("base.lcl", "define _base = ~x. x\n");
    folder.write("left.lcl", "include \"base.lcl\"\ndefine _left = _base\n");
    folder.write("right.lcl", "include \"base.lcl\"\ndefine _right = _base\n");
    // base.lcl is reached three times: through left.lcl, through right.lcl and directly as
    // "./base.lcl". The last spelling differs, so comparing include names as text would not be
    // enough, and a second reading would define _base twice.
    const std::string main = folder.write("main.lcp",
                                          "define _first = ~y. y\ninclude \"left.lcl\"\ninclude \"right.lcl\"\n"
                                          "include \"./base.lcl\"\nprogram _left _right\n");
    CompileResult result = compileFile(main);
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    std::vector<std::string> names;
    for (const auto& declaration : reader.declarations)
        names.push_back(declaration.name);
    // _first stands before the includes in main.lcp and so comes first. left.lcl then brings in
    // _base ahead of its own _left, and right.lcl adds only _right.
    EXPECT_EQ(names, (std::vector<std::string>{"_first", "_base", "_left", "_right"}));
}

TEST(Includes, CycleIsAnErrorThatNamesTheChain) {
    ScratchFolder folder;
    folder.write("a.lcl", "include \"b.lcl\"\ndefine _a = ~x. x\n");
    folder.write("b.lcl", "define _b = ~x. x\ninclude \"a.lcl\"\n");
    const std::string main = folder.write("main.lcp", "include \"a.lcl\"\nprogram _a _b\n");
    CompileResult result = compileFile(main);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> lines = diagnosticLines(result.messages);
    ASSERT_EQ(lines.size(), 1u) << result.messages;
    // The cycle is noticed in b.lcl, at the quoted name after "include ", hence column 9. The
    // chain begins at a.lcl and not at main.lcp, which includes the cycle but is no part of it.
    EXPECT_EQ(lines[0], "'" + folder.path("b.lcl") + "' (2,9): error: include cycle: " + folder.path("a.lcl") + " -> " +
                            folder.path("b.lcl") + " -> " + folder.path("a.lcl"));
}

TEST(Includes, ErrorsInAnIncludedFileNameThatFile) {
    ScratchFolder folder;
    // Without a dot both x are read as variables of the lambda, so the error falls on the ')' at
    // column 19. That parenthesis is also unmatched, but must not cause a second message.
    folder.write("lib/broken.lcl", "define _ok = ~x. x\ndefine _bad = ~x x)\n");
    const std::string main = folder.write("main.lcp", "include \"lib/broken.lcl\"\nprogram _ok\n");
    CompileResult result = compileFile(main);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> lines = diagnosticLines(result.messages);
    ASSERT_EQ(lines.size(), 1u) << result.messages;
    EXPECT_EQ(lines[0].rfind("'" + folder.path("lib/broken.lcl") + "' (2,19): error: missing '.'", 0), 0u) << lines[0];
}

TEST(Includes, VerboseTellsWhatWasIncludedFromWhere) {
    ScratchFolder folder;
    folder.write("one.lcl", "define _one = ~x. x\n");
    // The second include of the same file is legal; it leads to the "already included" note and
    // not to an error.
    const std::string main = folder.write("main.lcp", "include \"one.lcl\"\ninclude \"one.lcl\"\nprogram _one\n");
    Options verbose;
    verbose.verbose = true;
    CompileResult result = compileFile(main, verbose);
    ASSERT_EQ(result.status, 0) << result.messages;
    EXPECT_NE(result.messages.find(main + ": including " + folder.path("one.lcl")), std::string::npos)
        << result.messages;
    EXPECT_NE(result.messages.find("one.lcl was already included"), std::string::npos) << result.messages;
}

}  // namespace
}  // namespace vrk::testing
