// SPDX-License-Identifier: GPL-3.0-or-later
// Messages in the GNU form that editors and build tools read: the same
// messages as the standard form, one per line, as FILE:LINE:COL: KIND: TEXT.

#include "compile_support.h"
#include "compiler/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <tuple>

namespace vrk::testing {
namespace {

using Parsed = std::tuple<std::string, int, int, std::string, std::string>;

// The message lines of `text` parsed with `form`; other lines as they are.
std::pair<std::vector<Parsed>, std::vector<std::string>> split(const std::string& text, const std::regex& form) {
    std::pair<std::vector<Parsed>, std::vector<std::string>> parts;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_match(line, m, form))
            parts.first.emplace_back(m[1], std::stoi(m[2]), std::stoi(m[3]), m[4], m[5]);
        else
            parts.second.push_back(line);
    }
    return parts;
}

const std::regex kStandard(R"('(.*)' \((\d+),(\d+)\): (error|warning): (.*))");
const std::regex kGnu(R"(([^:]+(?::[^:]+)*?):(\d+):(\d+): (error|warning): (.*))");

TEST(MessageForm, GnuLinesCarryTheStandardMessages) {
    const char* programs[] = {
        "define _a = _nothing\nprogram _a free\n",               // an unknown name and a warning
        "include \"lib.lcl\"\nprogram _b\n",                     // an error inside an included file
        "define _c = ~x. x#\nprogram 12 _c\n",                   // the lexer's errors
        "include \"absent.lcl\"\ninclude \"\"\nprogram ~x.x\n",  // includes that find nothing
    };
    for (const char* program : programs) {
        ScratchFolder folder;
        folder.write("lib.lcl", "define _b = \\y. _unknown\n");
        const std::string source = folder.write("with: colon.lcp", program);
        Options gnu;
        gnu.messageForm = MessageForm::Gnu;
        const auto standard = split(compileFile(source).messages, kStandard);
        const auto inGnu = split(compileFile(source, gnu).messages, kGnu);
        EXPECT_FALSE(standard.first.empty()) << program;
        EXPECT_EQ(inGnu.first, standard.first) << program;
        EXPECT_EQ(inGnu.second, standard.second) << program;  // progress and summary lines stay as they are
    }
}

TEST(MessageForm, ChosenOnTheCommandLine) {
    EXPECT_EQ(parseCommandLine({"a.lcp"}).options.messageForm, MessageForm::Standard);
    EXPECT_EQ(parseCommandLine({"a.lcp", "--diagnostics=gnu"}).options.messageForm, MessageForm::Gnu);
    EXPECT_EQ(parseCommandLine({"--diagnostics", "gnu", "a.lcp"}).options.messageForm, MessageForm::Gnu);
    EXPECT_EQ(parseCommandLine({"a.lcp", "--diagnostics=gnu", "--diagnostics=standard"}).options.messageForm,
              MessageForm::Standard);
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"a.lcp", "--diagnostics=GNU"}, {"a.lcp", "--diagnostics"}}) {
        const CommandLine line = parseCommandLine(bad);
        EXPECT_EQ(line.action, CommandLine::Action::Error);
        EXPECT_EQ(line.error, "--diagnostics needs gnu or standard");
    }

    ScratchFolder folder;
    const std::string source = folder.write("broken.lcp", "program _nothing\n");
    FILE* pipe = ::popen(("'" VRK_TEST_EXECUTABLE "' --diagnostics=gnu '" + source + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    ::pclose(pipe);
    EXPECT_EQ(std::string(line), source + ":1:9: error: unknown definition _nothing\n");
}

}  // namespace
}  // namespace vrk::testing
