// SPDX-License-Identifier: GPL-3.0-or-later
// The compiled file: its exact shape, node numbering, sharing versus copying,
// where it is written and that it is written whole or not at all.

#include "compile_support.h"
#include "vrk_reader.h"

#include <gtest/gtest.h>

#include <set>

namespace vrk::testing {
namespace {

// Three tests share this program and depend on its numbers: _id takes 2 nodes, _self 1 and the
// program term 6, so 9 in all, and the unbound z gives the one warning. A change here has to be
// carried into the expected text of the shape, progress and verbose tests.
const char* const kSmallProgram =
    "define _id = ~x. x\n"
    "define _self = _id\n"
    "program (~y. y) _self z\n";

// Node numbers run on across the blocks: _id holds 1 and 2, _self is the single record 3, and the
// program starts at 4. The use of _self in the program is written as a pointer to 3, the alias
// itself, and is not followed through to node 1.
TEST(CompiledFile, HasTheExactShape) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, kSmallProgram);
    ASSERT_EQ(result.status, 0) << result.messages;
    // The alias _self ends with a pointer record, after which the next block
    // may start anywhere; after an abstraction's closing item it starts at
    // the beginning of the next line.
    EXPECT_EQ(result.compiled,
              "@ADR 9 nodes\n"
              "@DCL 2 declarations\n"
              "@DEC _id\n"
              "1:@ABS x\n"
              " .\n"
              " 2:@VAR x\n"
              ") 1\n"
              "@DEC _self\n"
              "3:@PTR 1\n"
              "@PRG\n"
              "4:@COM apply\n"
              " 5:@COM apply\n"
              "  6:@ABS y\n"
              "   .\n"
              "   7:@VAR y\n"
              "  ) 6\n"
              "  8:@PTR 3\n"
              " ) 5\n"
              " 9:@FRE z\n"
              ") 4\n");
}

TEST(CompiledFile, IndentationStopsAtThirtyTwoColumns) {
    // Applications nested 3,000 deep: no line is indented further than 32
    // columns, so every record's line has a bounded length.
    const int depth = 3000;
    // The term is built as "(f " 3000 times, then x, then 3000 closing parentheses, so each
    // application is the argument of the one around it.
    std::string term;
    for (int i = 0; i < depth; ++i)
        term += "(f ";
    term += 'x';
    term.append(depth, ')');
    ScratchFolder folder;
    CompileResult result = compileText(folder, "program ~f x. " + term + "\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    // find_first_not_of gives npos for a line that is empty or all blanks. As the largest size_t,
    // that would win the maximum, so such a line fails the test as well.
    std::size_t deepest = 0;
    std::istringstream lines(result.compiled);
    for (std::string line; std::getline(lines, line);)
        deepest = std::max(deepest, line.find_first_not_of(' '));
    EXPECT_EQ(deepest, 32u);
    // Each level adds an application and a variable f; the two binders and the innermost x add
    // three more, so 2 * 3000 + 3 = 6003 nodes.
    const std::size_t nodes = 2 * depth + 3;
    // An average of 80 bytes a node is far above what bounded lines need, but indentation that
    // grew with the depth would make the size quadratic and go past it.
    EXPECT_LT(result.compiled.size(), nodes * 80);
}

TEST(CompiledFile, ProgramWithoutDefinitionsHasAnEmptyDeclarationTable) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, "program ~x. x\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    EXPECT_EQ(result.compiled, "@ADR 2 nodes\n@DCL 0 declarations\n@PRG\n1:@ABS x\n .\n 2:@VAR x\n) 1\n");
}

TEST(CompiledFile, NodesAreNumberedOneToNInFileOrder) {
    ScratchFolder folder;
    CompileResult result = compileText(folder,
                                       "include \"std.lcl\"\nprogram _fact _3\n"
                                       "define _fact = _Y (~self n. _iszero n _1 (_mul n (self (_pred n))))\n");
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    // The sizes must agree before the loop runs, since it takes addressCount as the bound for
    // indexing numbersInOrder.
    ASSERT_EQ(static_cast<int>(reader.numbersInOrder.size()), reader.addressCount);
    for (int i = 0; i < reader.addressCount; ++i)
        ASSERT_EQ(reader.numbersInOrder[i], i + 1);
    // The file's own definition comes last, after those of the included library, although it
    // stands below the program in the source.
    EXPECT_EQ(reader.declarations.back().name, "_fact");
    EXPECT_EQ(reader.programText(), "(_fact _3)");
}

TEST(CompiledFile, WithoutOptimizingEveryUseIsACopy) {
    ScratchFolder folder;
    const char* source = "define _id = ~x. x\ndefine _twice = ~f a. f (f a)\nprogram _twice _id (_id w)\n";
    CompileResult shared = compileText(folder, source);
    ASSERT_EQ(shared.status, 0) << shared.messages;
    Options copying;
    copying.optimize = false;
    CompileResult copied = compileText(folder, source, copying);
    ASSERT_EQ(copied.status, 0) << copied.messages;

    VrkReader sharedReader(shared.compiled);
    VrkReader copiedReader(copied.compiled);
    // The program term uses _twice once and _id twice, which makes three pointers; with copying,
    // each of those uses is replaced by the definition's own nodes.
    EXPECT_EQ(sharedReader.pointerCount(), 3);
    EXPECT_EQ(copiedReader.pointerCount(), 0);
    EXPECT_EQ(sharedReader.programText(), "((_twice _id) (_id w))");
    EXPECT_EQ(copiedReader.programText(), "(((~f.(~a.(f (f a)))) (~x.x)) ((~x.x) w))");
    // Every definition is still a declaration, so results can be named.
    ASSERT_EQ(copiedReader.declarations.size(), 2u);
    EXPECT_EQ(copiedReader.declaration("_twice"), "(~f.(~a.(f (f a))))");
    // _id has 2 nodes. _twice has 7: two abstractions, two applications and three variables. The
    // program has 7 as well: three applications, three pointers and w.
    EXPECT_EQ(sharedReader.addressCount, 2 + 7 + 7);
    // The declarations keep their 2 + 7 nodes. In the program the three applications and w stay,
    // while the pointers give way to a copy of _twice (7) and two of _id (2 each), so 24 nodes
    // against 16.
    EXPECT_EQ(copiedReader.addressCount, 2 + 7 + (3 + 7 + 2 + 2 + 1));
}

// The program expands _c to two copies of _b, and each of those to two copies of _a, so a copy is
// made from a definition that itself consists of copies.
TEST(CompiledFile, CopiesNestAndStayNumberedInOrder) {
    ScratchFolder folder;
    Options copying;
    copying.optimize = false;
    CompileResult result =
        compileText(folder, "define _a = ~x. x\ndefine _b = _a _a\ndefine _c = _b _b\nprogram _c\n", copying);
    ASSERT_EQ(result.status, 0) << result.messages;
    VrkReader reader(result.compiled);
    EXPECT_EQ(reader.programText(), "(((~x.x) (~x.x)) ((~x.x) (~x.x)))");
    // A set drops duplicates, so a copy that kept the numbers of its original would leave fewer
    // distinct numbers than the address count.
    std::set<int> distinct(reader.numbersInOrder.begin(), reader.numbersInOrder.end());
    EXPECT_EQ(static_cast<int>(distinct.size()), reader.addressCount);
}

// Each definition applies the one before it to itself, so a full copy has 2n + 1 nodes where the
// previous one had n: 2, 5, 11 and so on. At _d40 that is 3 * 2^40 - 1, over three trillion nodes,
// which the compiler must refuse instead of trying to write.
TEST(CompiledFile, ExponentialCopyingIsRefused) {
    ScratchFolder folder;
    std::string source = "define _d0 = ~x. x\n";
    for (int i = 1; i <= 40; ++i)
        source +=
            "define _d" + std::to_string(i) + " = _d" + std::to_string(i - 1) + " _d" + std::to_string(i - 1) + "\n";
    source += "program _d40\n";
    Options copying;
    copying.optimize = false;
    CompileResult copied = compileText(folder, source, copying);
    EXPECT_EQ(copied.status, 1);
    EXPECT_NE(copied.messages.find("compile without /NOOPTIMIZE"), std::string::npos) << copied.messages;
    // This has to be checked before the compile below, which uses the same folder and succeeds.
    EXPECT_FALSE(exists(copied.vrkPath));
    // With sharing, the same source is small: every definition after the first is one application
    // of two pointers.
    EXPECT_EQ(compileText(folder, source).status, 0);
}

TEST(CompiledFile, ReplacesTheOlderFileWholeAndLeavesNoTemporaryFile) {
    ScratchFolder folder;
    folder.write("main.vrk", "older");
    CompileResult result = compileText(folder, "program ~x. x\n");
    ASSERT_EQ(result.status, 0);
    // rfind with start position 0 can match only at the beginning, so this tests the prefix: the
    // new file's header stands where "older" was.
    EXPECT_EQ(result.compiled.rfind("@ADR 2", 0), 0u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.root()))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no specified order, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    // Comparing the complete listing finds a leftover file whatever it is called.
    EXPECT_EQ(names, (std::vector<std::string>{"main.lcp", "main.vrk"}));
}

TEST(CompiledFile, UnwritableOutputIsReportedAndNothingIsLeft) {
    ScratchFolder folder;
    std::filesystem::create_directories(folder.path("main.vrk"));  // a folder stands in the way
    CompileResult result = compileText(folder, "program ~x. x\n");
    // Status 2 stands for output that cannot be written, as distinct from the 1 that a refused
    // program gives.
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.messages.find("cannot write"), std::string::npos) << result.messages;
    EXPECT_TRUE(std::filesystem::is_directory(folder.path("main.vrk")));
    // The two entries are main.lcp and the folder main.vrk; a temporary file left behind would be
    // a third.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.root()), {}), 2);
}

// Only the last part of the path is searched. From the first ".lcp" on, the name is cut, so
// fact.lcp.old gives fact.vrk; a name without ".lcp" has its extension replaced, or .vrk added if
// it has none.
TEST(CompiledFile, OutputPathIsTheFileNameUpToItsFirstLcp) {
    EXPECT_EQ(outputPathFor("/w/fact.lcp"), "/w/fact.vrk");
    EXPECT_EQ(outputPathFor("fact.lcp"), "fact.vrk");
    EXPECT_EQ(outputPathFor("/w/fact.lcp.old"), "/w/fact.vrk");
    // Folders named like programs stay as they are.
    EXPECT_EQ(outputPathFor("a.lcp.b/fact.lcp"), "a.lcp.b/fact.vrk");
    EXPECT_EQ(outputPathFor("/w/x.lcp/y.lcp.d/fact.lcp"), "/w/x.lcp/y.lcp.d/fact.vrk");
    EXPECT_EQ(outputPathFor("/w/x.lcp/notes.txt"), "/w/x.lcp/notes.vrk");
    EXPECT_EQ(outputPathFor("/w/fact.txt"), "/w/fact.vrk");
    EXPECT_EQ(outputPathFor("/w/fact"), "/w/fact.vrk");
}

TEST(CompiledFile, LibraryIsCheckedButNothingIsWritten) {
    ScratchFolder folder;
    const std::string library = folder.write("mine.lcl", "define _two = ~f x. f (f x)\n");
    CompileResult result = compileFile(library);
    EXPECT_EQ(result.status, 0) << result.messages;
    EXPECT_NE(result.messages.find("library checked, nothing written"), std::string::npos) << result.messages;
    // The library itself is the only entry, so neither a compiled file nor a temporary one was
    // made.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.root()), {}), 1);
}

TEST(CompiledFile, ProgressLineGrowsByOneDashPerDeclarationThenSummary) {
    ScratchFolder folder;
    CompileResult result = compileText(folder, kSmallProgram);
    ASSERT_EQ(result.status, 0);
    const std::string source = folder.path("main.lcp");
    // The two dashes stand for _id and _self; the program term adds none.
    EXPECT_NE(result.messages.find("compiling " + source + " --\n"), std::string::npos) << result.messages;
    EXPECT_NE(result.messages.find(source + ": 2 definitions, 9 nodes, 1 warning, 0 errors; written to " +
                                   folder.path("main.vrk")),
              std::string::npos)
        << result.messages;
}

// Many declarations share the width of one console line (127 characters)
// and fill it by the end.
TEST(CompiledFile, ProgressLineFitsIntoAConsoleLine) {
    // The start of the line takes more than ten characters, so even 126 definitions outnumber the
    // columns left for dashes.
    for (const int definitions : {126, 1000, 20000}) {
        SCOPED_TRACE(definitions);
        ScratchFolder folder;
        std::string source;
        for (int i = 0; i < definitions; ++i)
            source += "define _d" + std::to_string(i) + " = ~x. x\n";
        CompileResult result = compileText(folder, source + "program _d0\n");
        // With thousands of definitions the messages can be long, so a failure prints only their
        // beginning.
        ASSERT_EQ(result.status, 0) << result.messages.substr(0, 2000);
        const std::string start = "compiling " + folder.path("main.lcp") + " ";
        const std::size_t at = result.messages.find(start);
        ASSERT_NE(at, std::string::npos);
        // This also keeps the unsigned subtraction 127 - start.size() below from wrapping around.
        ASSERT_LT(start.size(), 100u) << "the scratch folder's path leaves no room for dashes";
        const std::string line = result.messages.substr(at, result.messages.find('\n', at) - at);
        // With a start of 40 characters there is room for 87 dashes, and 126, 1000 and 20000
        // definitions must each fill exactly those 87.
        const std::size_t dashes = std::min<std::size_t>(definitions, 127 - start.size());
        EXPECT_EQ(line, start + std::string(dashes, '-'));
    }
}

TEST(CompiledFile, VerboseTellsTheSizeOfEveryDeclaration) {
    ScratchFolder folder;
    Options verbose;
    verbose.verbose = true;
    CompileResult result = compileText(folder, kSmallProgram, verbose);
    // The three sizes add up to the 9 nodes of the file's header, and a size of one is written in
    // the singular.
    EXPECT_NE(result.messages.find("  _id: 2 nodes\n  _self: 1 node\n  program: 6 nodes\n"), std::string::npos)
        << result.messages;
}

}  // namespace
}  // namespace vrk::testing
