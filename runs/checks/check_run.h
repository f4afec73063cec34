// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One check of a test file, run in the interpreter: its term (and the
// expected term of a check with "=") as programs of their own, each on a
// thread with the interpreter's stack, within the check's step limit and
// object budget and a limit of wall-clock time after which the run is
// stopped.  Whatever goes wrong in a run becomes the check's failure.

#include "compiler/test_compile.h"
#include "engine/run_options.h"
#include "engine/term_snapshot.h"
#include "platform/worker_thread.h"
#include "runs/memory_compile.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qel {

class CInterpreter;

// The strategy of a check that names none.
inline constexpr Strategy kDefaultCheckStrategy = Strategy::LeftmostOutermost;

// Wall-clock time of a check when the command line gives none.
inline constexpr std::chrono::seconds kDefaultCheckTime{10};

// What one object of a check's budget may take of memory: the interpreter's
// bookkeeping for it included, about 130 bytes while it reduces, and as
// much again while the term of a run broken off is read back.  And what a
// check's run takes beside its objects: the copy of its result, its lines.
inline constexpr std::uint64_t kCheckBytesPerObject = 256;
inline constexpr std::uint64_t kCheckBaseBytes = std::uint64_t{64} << 20;

struct CheckSettings {
    // For a check without options: its limits, and how its result is shown
    // (retranslation, renaming).
    RunOptions run;
    std::chrono::milliseconds timeLimit = kDefaultCheckTime;
    // Of the threads the interpreter runs on.
    ThreadPriority priority = ThreadPriority::Normal;
    // A failed check keeps the terms it compared (see CheckResult).
    bool keepTerms = false;
    // The memory a check may take, 0 for no bound: a larger object budget
    // is cut down to what it holds.
    std::uint64_t memoryBytes = 0;
};

// The most memory a run of the check may take, by its object budget (as
// cut down to CheckSettings::memoryBytes).
std::uint64_t checkMemory(const vrk::CheckItem& check, const CheckSettings& settings);

struct CheckResult {
    bool passed = false;
    // Ended by CheckStop::requestStop, not by the check's own limits: no
    // verdict on the check.
    bool stopped = false;
    std::uint64_t steps = 0;  // of the term's run
    std::string detail;       // why it failed: "got (~x.x), retranslated _I"
    // The term's run as the console shows it, from its strategy line.
    std::vector<std::string> transcript;
    double seconds = 0;  // wall-clock time of the check
    // With CheckSettings::keepTerms, for a failed check: the term its run
    // ended with (a normal form or not), and what it should have been, the
    // expected term's normal form or the value's encoding; null where there
    // is none.
    std::shared_ptr<const engine::TermSnapshot> got;
    std::shared_ptr<const engine::TermSnapshot> expected;
    bool gotNormalForm = false;
};

// Stops the checks of a run of test files from another thread: the
// interpreter of the check that runs stops at its next step (its result is
// marked stopped), and a check started later does not run.
class CheckStop {
public:
    void requestStop();
    bool requested() const;
    // Whether the interpreter of a check runs now.
    bool running() const;

    // A run of a check enters its interpreter while it runs.
    void enter(CInterpreter& interpreter);
    void leave(const CInterpreter& interpreter);

private:
    mutable std::mutex m_mutex;
    bool m_requested = false;
    std::vector<CInterpreter*> m_running;
};

// Each program runs from a private folder of its own, under the name
// `programName` (".vrk" is added), which its statistics line shows.
CheckResult runCheck(const vrk::CheckItem& check, const vrk::CompiledCheck& compiled, const CheckSettings& settings,
                     const std::string& programName, CheckStop* stop = nullptr);

// The test file's name without its folders and from its first ".lct" on.
std::string testFileStem(const std::string& testFile);
// The name a check's program runs under: the stem and the check's line,
// "tests-line7".
std::string checkProgramName(const std::string& testFile, const vrk::CheckItem& check);

}  // namespace qel
