// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using qel::parseCliOptions;

// Interpreter switches are stored as numbers under setting names, so that a run can lay them over
// the stored settings. The step limit has a field of its own.
TEST(CliOptions, OverridesInterpreterSettings) {
    const auto parse = parseCliOptions({"--execute", "a b.vrk", "--max-steps", "18446744073709551615", "--max-objects",
                                        "7", "--applicative", "--debug", "--retranslation", "low", "--show-renaming",
                                        "--no-output-file", "--decode"});
    ASSERT_TRUE(parse.options) << parse.error;
    const auto& o = *parse.options;
    EXPECT_EQ(o.file, "a b.vrk");
    // This is 2^64 - 1, the largest value that fits. One more is refused in
    // RejectsBadCommandLines.
    EXPECT_EQ(o.maxSteps, 18446744073709551615u);  // any unsigned 64-bit value
    EXPECT_EQ(o.overrides.at("MaxObjects"), 7);
    // There is no entry for "applicative" alone to look at here: the option must also switch
    // normal order off, so the value is 0.
    EXPECT_EQ(o.overrides.at("NormalOrder"), 0);
    EXPECT_EQ(o.overrides.at("DebugPrint"), 1);
    // One word sets a pair: "low" turns RetranslationLow on and RetranslationDeep off, so that an
    // earlier stored "deep" cannot stay in force beside it.
    EXPECT_EQ(o.overrides.at("RetranslationLow"), 1);
    EXPECT_EQ(o.overrides.at("RetranslationDeep"), 0);
    EXPECT_EQ(o.overrides.at("ShowRenaming"), 1);
    EXPECT_EQ(o.overrides.at("OutputFile"), 0);
    EXPECT_TRUE(o.decode);
    // Decoding is off unless asked for.
    EXPECT_FALSE(parseCliOptions({"--execute", "a.vrk"}).options->decode);
}

TEST(CliOptions, RunOptionsOfTheCompilerAndTheOutput) {
    const auto parse = parseCliOptions({"--execute=p.lcp", "-q", "--libpath", "/a:/b", "--no-optimize"});
    ASSERT_TRUE(parse.options) << parse.error;
    EXPECT_EQ(parse.options->action, qel::CliOptions::Action::Execute);
    EXPECT_EQ(parse.options->file, "p.lcp");
    EXPECT_TRUE(parse.options->quiet);
    EXPECT_TRUE(parse.options->noOptimize);
    // The list is kept as the one string that was given; it is not split into folders at this
    // stage.
    EXPECT_EQ(parse.options->libraryPath, "/a:/b");
    // Not giving --libpath leaves no value at all, which can be told from a path that was given.
    EXPECT_FALSE(parseCliOptions({"--execute", "p.vrk"}).options->libraryPath);
}

// Without --execute the window opens, with at most one workspace and the
// window system's own options handed on.
TEST(CliOptions, WindowCommandLines) {
    // `handedOn` holds the arguments that must be passed through unread, in their order, and
    // `workspace` is empty when none was named.
    struct Case {
        std::vector<std::string> args;
        std::string workspace;
        std::vector<std::string> handedOn;
    };
    // In the third row "offscreen" is the value of "-platform", so it must go along with it and
    // not be taken for the workspace, which is "my w.qel". The last row shows the same with the
    // option after the file.
    const Case cases[] = {
        {{}, "", {}},
        {{"w.qel"}, "w.qel", {}},
        {{"-platform", "offscreen", "my w.qel"}, "my w.qel", {"-platform", "offscreen"}},
        {{"x.vrk", "-style", "Fusion"}, "x.vrk", {"-style", "Fusion"}},
    };
    for (const Case& c : cases) {
        const auto parse = parseCliOptions(c.args);
        ASSERT_TRUE(parse.options) << parse.error;
        EXPECT_EQ(parse.options->action, qel::CliOptions::Action::Window);
        EXPECT_EQ(parse.options->workspace, c.workspace);
        EXPECT_EQ(parse.options->windowArguments, c.handedOn);
    }
}

TEST(CliOptions, RejectsBadCommandLines) {
    // The number rows stand at the edges: 18446744073709551616 is 2^64, one more than a step limit
    // can hold, and 4294967296 is 2^32, one more than the object limit. Other rows leave out a
    // value, join commands that exclude each other, or give a run option without a run.
    const std::vector<std::vector<std::string>> bad = {
        {"-v"},
        {"--frobnicate"},
        {"--execute"},
        {"--execute", "x.vrk", "--max-steps"},
        {"--execute", "x.vrk", "--max-steps", "-1"},
        {"--execute", "x.vrk", "--max-steps", "12x"},
        {"--execute", "x.vrk", "--max-steps", "18446744073709551616"},
        {"--execute", "x.vrk", "--max-objects", "4294967296"},
        {"--execute", "x.vrk", "--retranslation", "medium"},
        {"--execute", "x.vrk", "--frobnicate"},
        {"--eval"},
        {"--eval", " "},
        {"--eval", "_I", "notes.txt"},
        {"--eval", "_I", "a.lcp.d/notes.txt"},  // only the file name tells its kind
        {"--eval", "_I", "b.lcl.d/notes"},
        {"--eval", "_I", "--execute", "x.vrk"},
        {"a.lcp", "--eval", "_I"},
        {"--execute", "x.vrk", "--quiet=yes"},
        {"--execute", "x.vrk", "y.vrk"},
        {"--execute", "x.vrk", "-platform", "offscreen"},
        {"--max-steps", "5", "w.qel"},
        {"a.qel", "b.qel"},
        {"-platform"},
        {"--repl", "notes.txt"},
        {"--repl", "--eval", "_I"},
        {"--execute", "x.vrk", "--repl"},
        {"a.lcl", "--repl"},
        {"--repl", "-platform", "offscreen"},
    };
    for (const auto& args : bad) {
        const auto parse = parseCliOptions(args);
        // front() needs a first element, so a row in this table must not be empty.
        EXPECT_FALSE(parse.options) << args.front();
        EXPECT_FALSE(parse.error.empty());
    }
    // The exact wording is checked, since it is what the user sees.
    EXPECT_EQ(parseCliOptions({"-v"}).error, "unknown option -v");
    // A number too large is told by the range, not as no number.
    EXPECT_EQ(parseCliOptions({"--execute", "x.vrk", "--max-objects", "4294967296"}).error,
              "--max-objects needs an unsigned decimal number up to 4294967295");
    EXPECT_EQ(parseCliOptions({"--execute", "x.vrk", "--max-steps", "18446744073709551616"}).error,
              "--max-steps needs an unsigned decimal number up to 18446744073709551615");
}

// The term is one argument and keeps its space. Definition files may stand on both sides of an
// option, and their order is kept.
TEST(CliOptions, EvalTakesATermAndDefinitionFiles) {
    const auto parse = parseCliOptions({"--eval", "_fact _3", "a.lcp", "--max-steps", "9", "lib/b.lcl"});
    ASSERT_TRUE(parse.options) << parse.error;
    EXPECT_EQ(parse.options->evalTerm, "_fact _3");
    EXPECT_EQ(parse.options->definitionFiles, (std::vector<std::string>{"a.lcp", "lib/b.lcl"}));
    EXPECT_EQ(parse.options->maxSteps, 9u);
    // A lone "-" is taken as a file name and not as an unknown option.
    EXPECT_EQ(parseCliOptions({"--execute", "-"}).options->file, "-");
}

// Of --normal, --applicative and --leftmost the last one counts; leftmost
// outermost is stored as a normal order, for readers that know only those.
TEST(CliOptions, LastStrategyGivenCounts) {
    // The three numbers are the values expected for NormalOrder, ApplicativeOrder and
    // LeftmostOutermost.
    struct Case {
        std::vector<std::string> strategies;
        int normal, applicative, leftmost;
    };
    // Each later option has to undo the earlier one completely. After "--leftmost --applicative"
    // all three settings have changed, from 1, 0, 1 to 0, 1, 0, while "--leftmost --normal" only
    // has to take the last one back to 0.
    const Case cases[] = {
        {{"--leftmost"}, 1, 0, 1},
        {{"--leftmost", "--applicative"}, 0, 1, 0},
        {{"--applicative", "--leftmost"}, 1, 0, 1},
        {{"--leftmost", "--normal"}, 1, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--execute", "x.vrk"};
        args.insert(args.end(), c.strategies.begin(), c.strategies.end());
        const auto parse = parseCliOptions(args);
        ASSERT_TRUE(parse.options) << parse.error;
        // at() throws when a key is missing, so this also demands that all three settings are
        // written, the zeros included. A setting left out would let a stored value show through.
        EXPECT_EQ(parse.options->overrides.at("NormalOrder"), c.normal) << c.strategies.back();
        EXPECT_EQ(parse.options->overrides.at("ApplicativeOrder"), c.applicative);
        EXPECT_EQ(parse.options->overrides.at("LeftmostOutermost"), c.leftmost);
    }
}

// Files and run options may be mixed after --repl, as with --eval, but no term is needed.
TEST(CliOptions, ReplTakesDefinitionFilesAndRunOptions) {
    const auto parse = parseCliOptions({"--repl", "a.lcp", "--leftmost", "lib/b.lcl", "--max-steps", "9"});
    ASSERT_TRUE(parse.options) << parse.error;
    EXPECT_EQ(parse.options->action, qel::CliOptions::Action::Repl);
    EXPECT_EQ(parse.options->definitionFiles, (std::vector<std::string>{"a.lcp", "lib/b.lcl"}));
    EXPECT_EQ(parse.options->maxSteps, 9u);
    EXPECT_EQ(parse.options->overrides.at("LeftmostOutermost"), 1);
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    // Arguments are taken from left to right. Here the unknown option comes first and ends the
    // parse, so --help is not reached; in the next line the order is turned round and help wins.
    EXPECT_EQ(parseCliOptions({"--frob", "--help"}).options, std::nullopt);  // first bad option stops
    EXPECT_EQ(parseCliOptions({"--help", "--frob"}).options->action, qel::CliOptions::Action::Help);
    EXPECT_EQ(parseCliOptions({"-h"}).options->action, qel::CliOptions::Action::Help);
    EXPECT_EQ(parseCliOptions({"--version"}).options->action, qel::CliOptions::Action::Version);
    EXPECT_EQ(parseCliOptions({"-V"}).options->action, qel::CliOptions::Action::Version);
}

}  // namespace
