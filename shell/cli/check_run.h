// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One check of a test file, run in the interpreter: its term (and the
// expected term of a check with "=") as programs of their own, each on a
// thread with the interpreter's stack, within the check's step limit and
// object budget and a limit of wall-clock time after which the run is
// stopped.  Whatever goes wrong in a run becomes the check's failure.

#include "compiler/test_compile.h"
#include "engine/run_options.h"
#include "runs/memory_compile.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

// The strategy of a check that names none.
inline constexpr Strategy kDefaultCheckStrategy = Strategy::LeftmostOutermost;

// Wall-clock time of a check when the command line gives none.
inline constexpr std::chrono::seconds kDefaultCheckTime{10};

struct CheckSettings {
    // For a check without options: its limits, and how its result is shown
    // (retranslation, renaming).
    RunOptions run;
    std::chrono::milliseconds timeLimit = kDefaultCheckTime;
};

struct CheckResult {
    bool passed = false;
    std::uint64_t steps = 0;  // of the term's run
    std::string detail;       // why it failed: "got (~x.x), retranslated _I"
    // The term's run as the console shows it, from its strategy line.
    std::vector<std::string> transcript;
    double seconds = 0;  // wall-clock time of the check
};

// Each program runs from a private folder of its own, under the name
// `programName` (".vrk" is added), which its statistics line shows.
CheckResult runCheck(const vrk::CheckItem& check, const vrk::CompiledCheck& compiled, const CheckSettings& settings,
                     const std::string& programName);

// The test file's name without its folders and from its first ".lct" on.
std::string testFileStem(const std::string& testFile);
// The name a check's program runs under: the stem and the check's line,
// "tests-line7".
std::string checkProgramName(const std::string& testFile, const vrk::CheckItem& check);

// The check's line: "PASS line 7: _fact _3 == 6 (412 steps)", or "FAIL line
// 9: _pred _0 = _0: got (~f.(~x.(f x))), retranslated _1".
std::string checkLine(const vrk::CheckItem& check, const CheckResult& result);

// "1 step", "412 steps".
std::string stepsText(std::uint64_t steps);

}  // namespace qel
