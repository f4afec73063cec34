#include "shell/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using qel::parseCliOptions;

TEST(CliOptions, OverridesInterpreterSettings) {
    const auto parse = parseCliOptions({"--execute", "a b.vrk", "--max-steps", "4294967295", "--max-objects", "7",
                                        "--applicative", "--debug", "--retranslation", "low", "--show-renaming",
                                        "--no-output-file"});
    ASSERT_TRUE(parse.options) << parse.error;
    const auto& o = *parse.options;
    EXPECT_EQ(o.file, "a b.vrk");
    EXPECT_EQ(o.overrides.at("MaxSteps"), -1);  // the unsigned 32-bit pattern
    EXPECT_EQ(o.overrides.at("MaxObjects"), 7);
    EXPECT_EQ(o.overrides.at("NormalOrder"), 0);
    EXPECT_EQ(o.overrides.at("DebugPrint"), 1);
    EXPECT_EQ(o.overrides.at("RetranslationLow"), 1);
    EXPECT_EQ(o.overrides.at("RetranslationDeep"), 0);
    EXPECT_EQ(o.overrides.at("ShowRenaming"), 1);
    EXPECT_EQ(o.overrides.at("OutputFile"), 0);
}

TEST(CliOptions, RejectsBadCommandLines) {
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--execute"},
        {"--execute", "x.vrk", "--max-steps"},
        {"--execute", "x.vrk", "--max-steps", "-1"},
        {"--execute", "x.vrk", "--max-steps", "12x"},
        {"--execute", "x.vrk", "--max-objects", "4294967296"},
        {"--execute", "x.vrk", "--retranslation", "medium"},
        {"--execute", "x.vrk", "--frobnicate"},
        {"x.vrk"},
        {"--eval"},
        {"--eval", " "},
        {"--eval", "_I", "notes.txt"},
        {"--eval", "_I", "--execute", "x.vrk"},
        {"a.lcp", "--eval", "_I"},
    };
    for (const auto& args : bad) {
        const auto parse = parseCliOptions(args);
        EXPECT_FALSE(parse.options);
        EXPECT_FALSE(parse.error.empty());
    }
}

TEST(CliOptions, EvalTakesATermAndDefinitionFiles) {
    const auto parse = parseCliOptions({"--eval", "_fact _3", "a.lcp", "--max-steps", "9", "lib/b.lcl"});
    ASSERT_TRUE(parse.options) << parse.error;
    EXPECT_EQ(parse.options->evalTerm, "_fact _3");
    EXPECT_EQ(parse.options->definitionFiles, (std::vector<std::string>{"a.lcp", "lib/b.lcl"}));
    EXPECT_EQ(parse.options->overrides.at("MaxSteps"), 9);
    EXPECT_EQ(parseCliOptions({"--execute", "-"}).options->file, "-");
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    EXPECT_EQ(parseCliOptions({"--frob", "--help"}).options, std::nullopt);  // first bad option stops
    EXPECT_EQ(parseCliOptions({"--help", "--frob"}).options->action, qel::CliOptions::Action::Help);
    EXPECT_EQ(parseCliOptions({"--version"}).options->action, qel::CliOptions::Action::Version);
}

}  // namespace
