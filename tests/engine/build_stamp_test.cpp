// SPDX-License-Identifier: GPL-3.0-or-later
// The build stamp and the handler for exceptions that nothing catches.

#include "engine/build_stamp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

namespace qel {
namespace {

// Covers how a command line becomes a path, how a stamp is read from the file at that path, and
// what the terminate handler does. An unquoted command line is kept whole, arguments included, and
// a file that cannot be read gives a fixed stamp instead of an error.
TEST(BuildStamp, PathFromCommandLine) {
    EXPECT_EQ(buildStampPath("C:\\QEL\\qel.exe"), "C:\\QEL\\qel.exe");
    EXPECT_EQ(buildStampPath("\"C:\\Program Files\\qel.exe\""), "C:\\Program Files\\qel.exe");
    // A quoted argument after a quoted path: the text reaches the argument's closing quote.
    EXPECT_EQ(buildStampPath("\"C:\\q\\qel.exe\" \"a.qel\""), "C:\\q\\qel.exe\" \"a.qel");
    EXPECT_EQ(buildStampPath("qel.exe a.qel"), "qel.exe a.qel");
}

TEST(BuildStamp, FallbackWhenStatusUnreadable) {
    EXPECT_EQ(buildStampOf("/no/such/file"), "0.1b");
    // The unquoted line stays one path, "qel a.qel", which names no file.
    EXPECT_EQ(buildStampOf(buildStampPath("qel a.qel")), "0.1b");
    EXPECT_EQ(buildStampOf(""), "0.1b");
}

TEST(BuildStamp, ExecutableStampIsTenDigits) {
    std::string stamp = buildStamp();
    ASSERT_EQ(stamp.size(), 10u) << stamp;
    for (char c : stamp)
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << stamp;
}

TEST(TerminateHandlerDeathTest, WritesLineShowsBoxAndExitsWithMinusOne) {
    const std::string captured = ::testing::TempDir() + "qel-terminate-stdout.txt";
    std::remove(captured.c_str());
    // The statement runs in a child process, so redirecting stdout and terminating leave this one
    // alone. The pattern is matched against stderr only, so the box writes there while the
    // handler's line goes to the file. An exit status keeps eight bits, which turns -1 into 255.
    EXPECT_EXIT(
        {
            if (!std::freopen(captured.c_str(), "w", stdout))
                std::abort();
            setTerminateBox([](const std::string& text) { std::fprintf(stderr, "box:%s\n", text.c_str()); });
            installTerminateHandler();
            std::terminate();
        },
        ::testing::ExitedWithCode(255), "box:term_func was called by terminate\\.");
    std::ifstream out(captured);
    std::string written((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "term_func was called by terminate.\n");
    std::remove(captured.c_str());
}

}  // namespace
}  // namespace qel
