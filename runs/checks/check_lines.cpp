// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/checks/check_lines.h"

#include <charconv>

namespace qel {
namespace {

// Writes the lines that report checks and reads them back. What checkLine and testFileHeading
// produce is recognized by checkLineNumber and headingFile, so the prefixes, the colon after the
// number and the colon that ends a heading must change on both sides together. placeOfCheckLine
// combines the two readers to find the file and line that a check's line stands for.
constexpr std::string_view kPassed = "PASS line ";
constexpr std::string_view kFailed = "FAIL line ";

// The line number of a check's line, 0 for another line.
int checkLineNumber(std::string_view line) {
    if (!line.starts_with(kPassed) && !line.starts_with(kFailed))
        return 0;
    // One length serves both prefixes, since each has ten characters.
    line.remove_prefix(kPassed.size());
    int number = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), number);
    if (error != std::errc() || end == line.data() || end == line.data() + line.size() || *end != ':')
        return 0;
    return number;
}

// The test file a heading names; empty for another line.  Compiler messages
// begin with the file's name in quotes and are no headings.
std::string_view headingFile(std::string_view line) {
    if (!line.ends_with(':') || line.starts_with('\'') || checkLineNumber(line) != 0)
        return {};
    line.remove_suffix(1);
    // The marker of test file names is required as well, or any output line that ends in a colon
    // would pass for a heading.
    return line.find(vrk::kTestFileMarker) == std::string_view::npos ? std::string_view() : line;
}

}  // namespace

std::string stepsText(std::uint64_t steps) { return std::to_string(steps) + (steps == 1 ? " step" : " steps"); }

std::string checkLine(const vrk::CheckItem& check, const CheckResult& result) {
    std::string line =
        std::string(result.passed ? kPassed : kFailed) + std::to_string(check.pos.line) + ": " + check.text;
    if (result.passed)
        return line + " (" + stepsText(result.steps) + ")";
    return line + ": " + result.detail;
}

std::string testFileHeading(const std::string& testFile) { return testFile + ":"; }

std::string notCompiledLine(const std::string& testFile) { return testFile + ": does not compile; no check was run"; }

std::string summaryLine(std::size_t passed, std::size_t failed) {
    return std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
}

std::optional<CheckPlace> placeOfCheckLine(const std::vector<std::string>& lines) {
    if (lines.empty())
        return std::nullopt;
    const int number = checkLineNumber(lines.back());
    if (number <= 0)
        return std::nullopt;
    // Searches upward from the line above the check's, so the nearest heading wins. The index is
    // tested before it is decremented: with a single line it starts at 0 and the body is not
    // entered.
    for (std::size_t i = lines.size() - 1; i-- > 0;)
        if (const std::string_view file = headingFile(lines[i]); !file.empty())
            return CheckPlace{std::string(file), number};
    return std::nullopt;
}

}  // namespace qel
