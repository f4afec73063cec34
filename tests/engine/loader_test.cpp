// SPDX-License-Identifier: GPL-3.0-or-later
// The loader: every message for a malformed file or path, the format's
// tolerances, and the rejection of files that would break node sharing.

#include "engine/loader.h"
#include "engine/printing.h"
#include "engine/retranslation.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <random>
#include <set>
#include <string>

namespace qel::testing {
namespace {

// Feeds program texts to the loader, from memory and from scratch files read in pieces of a chosen
// size, and checks the message of a refusal or the printed term of a success. Each load gets its
// own graph, so nothing left by one load can affect the next. The path tests go through the file
// entry point and a whole interpreter run instead, to see what is checked before reading and what
// the host is told. The last test damages good files with a fixed random sequence and carries
// whatever still loads through reduction, printing and retranslation.
struct Graph {
    std::atomic<std::uint64_t> maxSteps{10000};
    std::atomic<std::int32_t> stop{0};
    // The two atomics stand above the control, and the control above the graph, because members
    // are built in declaration order and each is handed to the next one's constructor.
    engine::RunControl control{maxSteps, stop};
    engine::TermGraph graph{control};
    // The budget is compared as unsigned, so -1 lies above every object count. Without it the
    // million-node term further down could run into a limit that has nothing to do with the
    // format.
    Graph() { control.maxObjects = -1; }
    engine::LoadResult load(const std::string& contents) { return engine::loadProgramText(contents, graph); }
    std::string program() { return engine::text(graph, graph.programTerm, true); }
};

// Announces four addresses and no declarations, so a case appends its program term directly.
// Records may then be numbered 1 to 4, which is why the case numbered 5 is refused.
const std::string kHeader = "@ADR 4\n@DCL 0\n@PRG\n";

// The contents are a std::string rather than a literal pointer because one case holds zero bytes
// in its middle. The message is compared exactly: "Wrong fileformat" with and without the final
// period are two different answers.
struct RejectCase {
    const char* title;
    std::string contents;
    const char* message;
};

class Rejected : public ::testing::TestWithParam<RejectCase> {};

// A file is read in pieces; tokens and lines that a piece's end cuts in two
// read as if the file were whole.
const std::size_t kPieceSizes[] = {1, 2, 3, 7, 64};

// The file name has to contain ".vrk" to pass the loader's name check. The scratch folder ends
// with this function, while the graph belongs to the caller and can still be examined afterwards.
engine::LoadResult loadInPieces(engine::TermGraph& graph, const std::string& contents, std::size_t piece) {
    ScratchFolder folder;
    return engine::loadProgram(folder.write("p.vrk", contents), graph, piece);
}

// The load from memory sets the expectation, and the same contents must then fail with the same
// message at each piece size. A size of 1 puts a boundary between any two characters, while 64
// leaves short files whole.
TEST_P(Rejected, WithMessage) {
    Graph g;
    engine::LoadResult result = g.load(GetParam().contents);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.message, GetParam().message);
    for (std::size_t piece : kPieceSizes) {
        Graph file;
        result = loadInPieces(file.graph, GetParam().contents, piece);
        EXPECT_FALSE(result.loaded) << piece;
        EXPECT_EQ(result.message, GetParam().message) << piece;
    }
}

// Faults in the header words or at the start of a block mostly give the message without a period;
// faults in a record, and counts out of range, give the one with it. The binary case passes its
// length of 13 explicitly, since a plain literal would end at the first zero byte, and splits the
// literal after \x7f because the following E would be taken as another hex digit. The titles
// become test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, Rejected,
    ::testing::Values(
        RejectCase{"blank_before_header", " @ADR 1\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"empty_line_before_header", "\n@ADR 1\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"first_word_not_adr", "@ADX 1\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"empty_file", "", "Wrong fileformat"},
        RejectCase{"declaration_tag", "@ADR 2\n@DCL 1\n@DEK a\n1 #@ANY y\n@PRG\n2 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"fewer_declarations_than_counted", "@ADR 1\n@DCL 2\n@DEC a\n1 #@ANY y\n@PRG\n", "Wrong fileformat"},
        RejectCase{"program_word", "@ADR 1\n@DCL 0\n@PRX\n1 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"header_only", "@ADR 3\n", "Wrong fileformat"},
        RejectCase{"count_not_a_number", "@ADR many\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat"},
        RejectCase{"binary_junk",
                   std::string("\x7f"
                               "ELF\x02\x01\x01\0\0\0@\xff\xfe",
                               13),
                   "Wrong fileformat"},
        // A declaration after a term that ended in an abstraction must start the next line.
        RejectCase{"blank_line_after_abstraction",
                   "@ADR 3\n@DCL 1\n@DEC I\n1 #@ABS x\n.\n2 #@VAR x\n)\n\n@DEC J\n@PRG\n3 #@ANY y\n",
                   "Wrong fileformat"},
        RejectCase{"unknown_record_tag", kHeader + "1 #@XYZ y\n", "Wrong fileformat."},
        RejectCase{"tag_cut_by_line_end", kHeader + "1 #@AN\nY y\n", "Wrong fileformat."},
        RejectCase{"record_truncated", kHeader + "1 #@COM (\n2 #@ANY a\n", "Wrong fileformat."},
        RejectCase{"item_missing_at_end", kHeader + "1 #@ANY", "Wrong fileformat."},
        RejectCase{"item_too_long", kHeader + "1 #@ANY " + std::string(255, 'n') + "\n", "Wrong fileformat."},
        RejectCase{"record_number_overflows", kHeader + "99999999999 #@ANY y\n", "Wrong fileformat."},
        RejectCase{"negative_address_count", "@ADR -5\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat."},
        RejectCase{"huge_address_count", "@ADR 2000000000\n@DCL 0\n@PRG\n1 #@ANY y\n", "Wrong fileformat."},
        RejectCase{"negative_declaration_count", "@ADR 1\n@DCL -1\n@PRG\n1 #@ANY y\n", "Wrong fileformat."},
        // More declarations announced than blocks follow: the first missing
        // block ends the load, without reserving for the count.
        RejectCase{"huge_declaration_count", "@ADR 1\n@DCL 2000000000\n@DEC a\n1 #@ANY y\n", "Wrong fileformat"},
        // Files that would break the sharing of loaded nodes.
        RejectCase{"number_repeats", kHeader + "1 #@COM (\n1 #@ANY a\n2 #@ANY b\n)\n", "Wrong fileformat."},
        RejectCase{"number_zero", kHeader + "0 #@ANY a\n", "Wrong fileformat."},
        RejectCase{"number_above_count", kHeader + "5 #@ANY a\n", "Wrong fileformat."},
        RejectCase{"pointer_to_unused_number", kHeader + "1 #@PTR 3\n", "Wrong fileformat."},
        RejectCase{"pointer_target_overflows", kHeader + "1 #@PTR 99999999999\n", "Wrong fileformat."},
        RejectCase{"pointer_without_digits", kHeader + "1 #@PTR one\n", "Wrong fileformat."},
        RejectCase{"pointer_to_itself", kHeader + "1 #@PTR 1\n", "Wrong fileformat."},
        RejectCase{"pointer_to_enclosing_term", kHeader + "1 #@ABS x\n.\n2 #@PTR 1\n)\n", "Wrong fileformat."},
        RejectCase{"pointers_in_a_ring", "@ADR 3\n@DCL 2\n@DEC a\n1 #@PTR 2\n@DEC b\n2 #@PTR 1\n@PRG\n3 #@ANY y\n",
                   "Wrong fileformat."}),
    [](const auto& info) { return std::string(info.param.title); });

// Each case is an oddity of layout or numbering that must load, with the program term as it prints
// afterwards. A pointer prints as the term it names: in the two pointer cases the program record
// is just a reference to number 1, and the result is y.
TEST(Loader, FormatTolerances) {
    struct Case {
        const char* title;
        std::string contents;
        const char* program;
    };
    // The sparse case shows that numbers need be neither consecutive nor ascending: 7, 30 and 2
    // are accepted under a count of 40, as they are distinct and within range.
    const Case cases[] = {
        {"any_and_fre_are_free", kHeader + "1 #@COM (\n2 #@ANY a\n3 #@FRE b\n)\n", "(a b)"},
        {"item_on_tag_line", kHeader + "1 #@ABS   x\n.\n2 #@VAR x\n)\n", "(~x.x)"},
        {"item_on_next_line", kHeader + "1 #@ABS\n  x\n.\n2 #@VAR\nx\n)\n", "(~x.x)"},
        {"any_declaration_header_tag", "@ADR 1\nABCD 0 and more\n@PRG\n1 #@ANY y\n", "y"},
        {"white_space_before_program", "@ADR 1\n@DCL 0\n\n  \t\n@PRG 1 #@ANY y\n", "y"},
        {"crlf_line_ends", "@ADR 2\r\n@DCL 0\r\n@PRG\r\n1 #@ABS x\r\n.\r\n2 #@VAR x\r\n)\r\n", "(~x.x)"},
        {"blank_lines_after_leaf_term", "@ADR 3\n@DCL 2\n@DEC a\n1 #@ANY y\n\n\n@DEC b\n2 #@ANY z\n@PRG\n3 #@PTR 1\n",
         "y"},
        {"sparse_numbers", "@ADR 40\n@DCL 0\n@PRG\n7 #@COM (\n30 #@ANY a\n2 #@ANY b\n)\n", "(a b)"},
        {"pointer_names_other_declaration", "@ADR 2\n@DCL 1\n@DEC a\n1 #@ANY y\n@PRG\n2 #@PTR 1\n", "y"},
    };
    for (const Case& c : cases) {
        Graph g;
        engine::LoadResult result = g.load(c.contents);
        ASSERT_TRUE(result.loaded) << c.title << ": " << result.message;
        EXPECT_EQ(g.program(), c.program) << c.title;
        // Leading blanks, CRLF pairs and items on the following line are the places where a
        // boundary could fall inside a token or between a tag and its item, so the tolerances are
        // repeated at each size.
        for (std::size_t piece : kPieceSizes) {
            Graph file;
            result = loadInPieces(file.graph, c.contents, piece);
            ASSERT_TRUE(result.loaded) << c.title << " in pieces of " << piece << ": " << result.message;
            EXPECT_EQ(file.program(), c.program) << c.title << " in pieces of " << piece;
        }
    }
}

// Covers two refusals around declaration names and numbers, then a good file whose declarations
// must be stored in the order they were written.
TEST(Loader, DeclarationsInFileOrder) {
    Graph g;
    std::string contents = "@ADR 3\n@DCL 2\n@DEC one\n1 #@ABS x\n.\n2 #@VAR x\n)\n@DEC two word\n";
    // A declaration's name is one word; what follows it on the line is read as the term.
    EXPECT_EQ(g.load(contents + "3 #@ANY z\n@PRG\n3 #@ANY z\n").message, "Wrong fileformat.");

    Graph twice;
    EXPECT_EQ(twice
                  .load("@ADR 3\n@DCL 2\n@DEC one\n1 #@ABS x\n.\n2 #@VAR x\n)\n@DEC two\n3 #@ANY z\n\n@PRG\n"
                        "3 #@ANY z\n")
                  .message,
              "Wrong fileformat.");  // number 3 used twice
    // The program uses the fresh number 4 as a pointer to record 1, the abstraction of the first
    // declaration. That is why the program prints as (~x.x) although no such term stands after
    // @PRG.
    Graph fine;
    ASSERT_TRUE(fine.load("@ADR 4\n@DCL 2\n@DEC one\n1 #@ABS x\n.\n2 #@VAR x\n)\n@DEC two\n3 #@ANY z\n\n@PRG\n"
                          "4 #@PTR 1\n")
                    .loaded);
    // A wrong count has to end the test here, as the next lines index the vector.
    ASSERT_EQ(fine.graph.declarations.size(), 2u);
    EXPECT_EQ(fine.graph.names.text(fine.graph.declarations[0].name), "one");
    EXPECT_EQ(fine.graph.names.text(fine.graph.declarations[1].name), "two");
    EXPECT_EQ(engine::text(fine.graph, fine.graph.declarations[1].term, true), "z");
    EXPECT_EQ(fine.program(), "(~x.x)");
}

// Names are interned a little after their records are read: every node and
// declaration still gets its own text, and equal texts one id, across many
// records, declaration blocks (one with a name longer than any item) and the
// pieces of a file.
TEST(Loader, NamesComeBackAsWritten) {
    // For i = 39 the bound name is a4 (39 % 7) and the term (~a4.((a4 v39) v19)). The remainder
    // and the halved index make names recur within a term and across distant declarations, so
    // equal texts meet again long after their first use. Declaration 20 gets a name of 303
    // characters, longer than the 255 at which an item is refused.
    VrkBuilder builder;
    std::vector<std::string> names, terms;
    for (int i = 0; i < 40; ++i) {
        const std::string bound = "a" + std::to_string(i % 7);
        names.push_back("D" + std::to_string(i) + (i == 20 ? std::string(300, 'x') : ""));
        std::string term = "(~";
        term.append(bound).append(".((").append(bound).append(" v").append(std::to_string(i));
        terms.push_back(term.append(") v").append(std::to_string(i / 2)).append("))"));
        builder.declare(names.back(), terms.back());
    }
    // Naming the first and the last declaration makes the program depend on both ends of the file.
    // Printing writes their terms out in place of the names.
    builder.program("(($D0 $D39) w)");
    // Size 0 is not a piece size here; it selects the load from memory.
    for (std::size_t piece : {std::size_t{0}, std::size_t{5}, std::size_t{64}}) {
        Graph g;
        ASSERT_TRUE((piece == 0 ? g.load(builder.text()) : loadInPieces(g.graph, builder.text(), piece)).loaded);
        ASSERT_EQ(g.graph.declarations.size(), terms.size());
        for (std::size_t i = 0; i < terms.size(); ++i) {
            const engine::DeclarationEntry& entry = g.graph.declarations[i];
            EXPECT_EQ(g.graph.names.text(entry.name), names[i]) << piece;
            EXPECT_EQ(engine::text(g.graph, entry.term, true), terms[i]) << piece;
            // The term is (~a.((a v) v)): the first left goes from the abstraction to its body,
            // the next to the inner application, and the third to the variable a.
            const engine::Node* body = entry.term->left->left->left;  // the bound variable's occurrence
            EXPECT_EQ(body->name, entry.term->name) << piece;
            // Interning the text again must give the id the node already carries, which shows that
            // equal texts share one id and that the node did not receive a neighbour's name.
            EXPECT_EQ(body->name, g.graph.names.intern("a" + std::to_string(i % 7))) << piece;
        }
        EXPECT_EQ(g.program(), "(((~a0.((a0 v0) v0)) (~a4.((a4 v39) v19))) w)");
    }
}

// Loading, counting and printing must all work without a call per nesting level, since a million
// nested calls would exhaust an ordinary stack.
TEST(Loader, DeepTermsLoadAndRenderWithoutRecursion) {
    // A chain of a million nested abstractions.
    const int depth = 1'000'000;
    std::string contents = "@ADR " + std::to_string(depth + 1) + "\n@DCL 0\n@PRG\n";
    for (int i = 1; i <= depth; ++i)
        contents += std::to_string(i) + " #@ABS x\n.\n";
    // The innermost variable takes the last number, depth + 1, so the announced count is used up
    // exactly. The closing brackets follow, one for each abstraction.
    contents += std::to_string(depth + 1) + " #@VAR x\n";
    for (int i = 0; i < depth; ++i)
        contents += ")\n";
    Graph g;
    ASSERT_TRUE(g.load(contents).loaded);
    EXPECT_EQ(g.graph.size(g.graph.programTerm), depth + 1);
    // Each abstraction prints as "(~x." and ")", five characters, and the variable adds one:
    // 5,000,001 for a million levels.
    EXPECT_EQ(g.program().size(), static_cast<std::size_t>(depth) * 5 + 1);
    // Read from a file many times larger than what the loader holds of it.
    Graph file;
    ASSERT_TRUE(loadInPieces(file.graph, contents, engine::kReadBufferBytes).loaded);
    EXPECT_EQ(file.program(), g.program());
}

// The path is judged by its name first and then by the kind of file behind it. Each refusal must
// come back promptly with its message, even where reading would block or go on without end.
TEST(LoaderPaths, MessagesBeforeReading) {
    ScratchFolder folder;
    std::string inFolder = folder.write("a.vrk.d/prog.vrk", VrkBuilder().program("y").text());
    std::string missing = folder.path("missing.vrk");
    std::filesystem::create_directories(folder.path("dir.vrk"));
    // A FIFO without writer would block the open; a device would never end.
    ::mkfifo(folder.path("fifo.vrk").c_str(), 0600);
    // The link gives the device a name that passes the ".vrk" check, so the refusal has to come
    // from looking at what the link leads to.
    std::filesystem::create_symlink("/dev/zero", folder.path("zero.vrk"));
    struct Case {
        std::string path;
        std::string message;
        bool loaded;
    };
    // The file upper.VRK exists, so its refusal is due to the case of the name. prog.lcp is not
    // created, so its message shows that the name is checked before the file is looked for. An
    // empty path fails without any message.
    const Case cases[] = {
        {"", "", false},
        {folder.write("upper.VRK", "x"), "No vrk Program", false},
        {folder.path("prog.lcp"), "No vrk Program", false},
        {missing, "Error loading Program :" + missing, false},
        {folder.path("dir.vrk"), "Error loading Program :" + folder.path("dir.vrk"), false},
        {folder.path("fifo.vrk"), "Error loading Program :" + folder.path("fifo.vrk"), false},
        {folder.path("zero.vrk"), "Error loading Program :" + folder.path("zero.vrk"), false},
        {inFolder, "", true},  // ".vrk" anywhere in the path passes the name check
    };
    for (const Case& c : cases) {
        Graph g;
        engine::LoadResult result = engine::loadProgram(c.path, g.graph);
        EXPECT_EQ(result.loaded, c.loaded) << c.path;
        EXPECT_EQ(result.message, c.message) << c.path;
    }
}

// The host is told of an end without a start: a caller that waits for the end of a run still gets
// it when the load fails. The console is not opened and nothing follows the banner.
TEST(LoaderPaths, FailedLoadShowsBoxEndsRunAndWritesOnlyBanner) {
    FakeHost host;
    RunReport run = runText(host, kHeader + "1 #@XYZ y\n");
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].first, "Wrong fileformat.");
    EXPECT_EQ(host.boxes[0].second, BoxKind::Application);
    EXPECT_EQ(host.runStarts, 0);
    EXPECT_EQ(host.runEnds, 1);
    EXPECT_EQ(host.endedAs, RunOutcome::NotRun);
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::NotRun);
    EXPECT_EQ(afterBanner(run.shown), "");
    EXPECT_EQ(host.consoleView.opens, 0);
}

}  // namespace
}  // namespace qel::testing

namespace qel::testing {
namespace {

// Damaged copies of good files: each either loads or is refused with one of
// the loader's messages, and whatever loads can be reduced, printed and
// retranslated without harm.
TEST(LoaderFuzz, DamagedFilesNeverHarm) {
    // The declarations give damage something to hit: P is a bare reference to K, and W holds a
    // reference inside its term, so edits can bend pointers as well as records. The second
    // original has no declarations, and its term reduces to itself without end.
    VrkBuilder church;
    church.declare("Two", "(~f.(~x.(f (f x))))")
        .declare("K", "(~a.(~b.a))")
        .declare("P", "$K")
        .declare("W", "((~q.(q q)) $Two)")
        .program("(($K $Two) ($W (~z.(z w))))");
    const std::string originals[] = {church.text(), VrkBuilder().program("((~x.(x x)) (~y.(y y)))").text()};
    const std::set<std::string> messages = {"", "Wrong fileformat", "Wrong fileformat.", "Can't load file."};

    // The seed is fixed and the raw generator output is used, so a failing round comes back on the
    // next run.
    std::mt19937 random(20240611);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string contents = originals[round % 2];
        int edits = 1 + static_cast<int>(random() % 4);
        // An earlier edit may have emptied the text, and the remainder by its size would then
        // divide by zero.
        for (int e = 0; e < edits && !contents.empty(); ++e) {
            std::size_t at = random() % contents.size();
            switch (random() % 5) {
            case 0: contents[at] = static_cast<char>(random() % 256); break;
            case 1: contents.erase(at, 1 + random() % 8); break;
            // The set holds 15 characters, digits and the format's own marks, so the index stays
            // below the literal's closing zero.
            case 2: contents.insert(at, 1, "0123456789 \n@#-"[random() % 15]); break;
            case 3: contents.resize(at); break;
            // Overwriting with a digit tends to change numbers and counts while leaving the layout
            // intact, which leads further into the loader than random bytes do.
            default: contents[at] = static_cast<char>('0' + random() % 10); break;
            }
        }
        // A damaged term may grow or run for ever, so these rounds have real limits, unlike the
        // graphs of the other tests.
        std::atomic<std::uint64_t> maxSteps{2000};
        std::atomic<std::int32_t> stop{0};
        engine::RunControl control{maxSteps, stop};
        control.maxObjects = 200000;
        engine::TermGraph graph{control};
        engine::LoadResult result = engine::loadProgramText(contents, graph);
        if (!result.loaded) {
            EXPECT_TRUE(messages.count(result.message)) << result.message;
            continue;
        }
        ++loaded;
        engine::NullSink sink;
        engine::Reducer reducer{graph, control, sink};
        // The flag changes with the round modulo 3 and the original with the round modulo 2, so
        // both originals are reduced with both values.
        engine::Node* r = reducer.reduce(graph.programTerm, round % 3 != 0);
        engine::text(graph, r, round % 2 == 0);
        // Retranslation needs declarations to work with, and it is left out once stop is set, as
        // whole runs leave it out after a break.
        if (graph.declarationCount > 0 && stop == 0)
            engine::retranslate(graph, reducer, r, engine::RetranslationMode::Deep, false, sink);
        // The result is still used by printing and retranslation, so it is released after both,
        // and before the graph is cleared.
        graph.releaseTerm(r);
        graph.clear();
    }
    EXPECT_GT(loaded, 0);  // some damage leaves a valid file: those runs are exercised too
}

}  // namespace
}  // namespace qel::testing
