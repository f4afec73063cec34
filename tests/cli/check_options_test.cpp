// SPDX-License-Identifier: GPL-3.0-or-later
// The command lines of --check and --grade.
#include "shell/cli/cli_options.h"

#include <gtest/gtest.h>

namespace {

using qel::CliOptions;
using qel::parseCliOptions;

// Covers every value that a check run reads from its command line, with options after the test
// files and, in the second half, before them.
TEST(CheckOptions, CheckTakesTestFilesAndReports) {
    // The junit report takes two words, the format and a file, so "r.xml" must land in
    // `reportFile` and not among the test files.
    const auto parse = parseCliOptions({"--check", "a.lct", "b.lct", "--report", "junit", "r.xml", "--max-steps", "5",
                                        "--time-limit", "3", "--jobs", "2", "--diagnostics=gnu"});
    ASSERT_TRUE(parse.options) << parse.error;
    const CliOptions& o = *parse.options;
    EXPECT_EQ(o.action, CliOptions::Action::Check);
    EXPECT_EQ(o.testFiles, (std::vector<std::string>{"a.lct", "b.lct"}));
    EXPECT_EQ(o.report, CliOptions::Report::Junit);
    EXPECT_EQ(o.reportFile, "r.xml");
    EXPECT_EQ(o.maxSteps, 5u);
    EXPECT_EQ(o.timeLimit, 3u);
    EXPECT_EQ(o.jobs, 2u);
    EXPECT_TRUE(o.gnuMessages);

    // The same options joined by "=". The tap format is accepted here without a file.
    const auto tap = parseCliOptions({"--report=tap", "--check=a.lct"});
    ASSERT_TRUE(tap.options) << tap.error;
    EXPECT_EQ(tap.options->report, CliOptions::Report::Tap);
    EXPECT_EQ(tap.options->testFiles, std::vector<std::string>{"a.lct"});
}

// The first name after --grade is the test file and the later ones are submission folders. A
// trailing slash is kept, as "class/bob/" shows.
TEST(CheckOptions, GradeTakesATestFileAndFolders) {
    const auto parse = parseCliOptions({"--grade", "t.lct", "alice", "class/bob/", "--output", "out/g"});
    ASSERT_TRUE(parse.options) << parse.error;
    const CliOptions& o = *parse.options;
    EXPECT_EQ(o.action, CliOptions::Action::Grade);
    EXPECT_EQ(o.testFiles, std::vector<std::string>{"t.lct"});
    EXPECT_EQ(o.submissionFolders, (std::vector<std::string>{"alice", "class/bob/"}));
    EXPECT_EQ(o.gradeOutput, "out/g");
    // Without --output the name is "grades".
    EXPECT_EQ(parseCliOptions({"--grade", "t.lct", "a"}).options->gradeOutput, "grades");
}

TEST(CheckOptions, RejectsWhatDoesNotGoWithThem) {
    // Each row breaks one rule. In the junit row with "--jobs", for instance, the option that
    // follows must not be taken for the missing report file, and a time limit of 0 is refused like
    // a word that is no number.
    const std::vector<std::vector<std::string>> bad = {
        {"--check", "a.lcp"},
        {"--check", "a.lct", "notes.txt"},
        {"--check", "a.lct", "--quiet"},
        {"--check", "a.lct", "--applicative"},
        {"--check", "a.lct", "--report"},
        {"--check", "a.lct", "--report", "junit"},
        {"--check", "a.lct", "--report", "junit", "--jobs", "2"},
        {"--check", "a.lct", "--report", "html"},
        {"--check", "a.lct", "--time-limit", "0"},
        {"--check", "a.lct", "--jobs", "x"},
        {"--check", "a.lct", "--output", "g"},
        {"--check", "a.lct", "-platform", "offscreen"},
        {"--check", "a.lct", "--grade", "t.lct", "d"},
        {"--check", "a.lct", "--eval", "_I"},
        {"--execute", "x.vrk", "--check", "a.lct"},
        {"--check", "a.lct", "--repl"},
        {"--grade", "t.lct"},
        {"--grade", "t.lct", "d", "--report", "tap"},
        {"--time-limit", "3"},
        {"--execute", "x.vrk", "--jobs", "2"},
    };
    for (const auto& args : bad) {
        // A refused line must give no options and also say why.
        const auto parse = parseCliOptions(args);
        EXPECT_FALSE(parse.options) << ::testing::PrintToString(args);
        EXPECT_FALSE(parse.error.empty());
    }
}

}  // namespace
