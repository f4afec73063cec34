// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines that report checks, the same wherever checks run (qel --check,
// the window's console): one line for each check, a heading for each test
// file, the note for a file that does not compile, and the summary.

#include "compiler/test_file.h"
#include "runs/checks/check_run.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// The check's line: "PASS line 7: _fact _3 == 6 (412 steps)", or "FAIL line
// 9: _pred _0 = _0: got (~f.(~x.(f x))), retranslated _1".
std::string checkLine(const vrk::CheckItem& check, const CheckResult& result);

// "1 step", "412 steps".
std::string stepsText(std::uint64_t steps);

// "NAME:", above the lines of the test file's checks.
std::string testFileHeading(const std::string& testFile);
// "NAME: does not compile; no check was run".
std::string notCompiledLine(const std::string& testFile);
// "N passed, M failed".
std::string summaryLine(std::size_t passed, std::size_t failed);

// Where the check of a check's line stands: its test file from the nearest
// heading above it and its line.
struct CheckPlace {
    std::string testFile;
    int line = 0;
    bool operator==(const CheckPlace&) const = default;
};
// `lines` end with the check's line; nothing when the last one is no check's
// line or no heading of a test file stands above it.
std::optional<CheckPlace> placeOfCheckLine(const std::vector<std::string>& lines);

}  // namespace qel
