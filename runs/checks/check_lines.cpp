// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/checks/check_lines.h"

namespace qel {

std::string stepsText(std::uint64_t steps) { return std::to_string(steps) + (steps == 1 ? " step" : " steps"); }

std::string checkLine(const vrk::CheckItem& check, const CheckResult& result) {
    std::string line =
        (result.passed ? "PASS line " : "FAIL line ") + std::to_string(check.pos.line) + ": " + check.text;
    if (result.passed)
        return line + " (" + stepsText(result.steps) + ")";
    return line + ": " + result.detail;
}

std::string testFileHeading(const std::string& testFile) { return testFile + ":"; }

std::string notCompiledLine(const std::string& testFile) { return testFile + ": does not compile; no check was run"; }

std::string summaryLine(std::size_t passed, std::size_t failed) {
    return std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
}

}  // namespace qel
