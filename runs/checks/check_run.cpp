// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/checks/check_run.h"

#include "core/file_kinds.h"
#include "engine/interpreter.h"
#include "engine/term_snapshot.h"
#include "explorer/model/decoder.h"
#include "platform/worker_thread.h"
#include "runs/checks/check_lines.h"
#include "runs/checks/term_match.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>

namespace qel {
namespace {

using Clock = std::chrono::steady_clock;

// Results compared beyond this many nodes are refused rather than copied.
constexpr std::size_t kMostComparedNodes = 1'000'000;
// A line of a run kept for showing: longer ones are cut and end in "...".
constexpr std::size_t kMostLineBytes = 4096;
// Later lines are dropped. Together with the byte limit this bounds the kept text at 100 lines of
// 4,099 bytes, the three dots included.
constexpr std::size_t kMostLines = 100;

// These must match the interpreter's output letter for letter, the first two as whole lines and
// kObjectsReached as the start of one. If the wording differed, lineAfter would find nothing and a
// spent object budget would be reported as a step limit.
constexpr std::string_view kInterpreting = "Interpreting...";
constexpr std::string_view kRetranslating = "Retranslating...";
constexpr std::string_view kObjectsReached = "Maximum objects reached: ";

// The run's text as lines, each bounded, and the result when the run gives
// one: the term after the last pass of the reduction.
class CheckHost final : public RunHost, public RunConsole {
public:
    RunConsole* console() override { return this; }
    bool observesReduction() override { return true; }
    // The step count is overwritten at each pass, so the last one stays. The term is copied only
    // when the mark says nothing was replaced, which spares a copy on the other passes; the copy
    // is what runProgram reads after the interpreter is gone.
    void passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override {
        m_steps = static_cast<std::uint64_t>(mark.steps);
        if (!mark.replaced)
            m_result = engine::snapshot(graph, term, kMostComparedNodes);
    }
    // The steps of the reduction, without those of a retranslation after it.
    std::optional<std::uint64_t> reductionSteps() const { return m_steps; }
    void failure(Failure, std::string_view text) override {
        std::lock_guard lock(m_mutex);
        // The first failure is kept and later ones are ignored. Its line breaks become spaces and
        // trailing ones are cut, so that it fits into the single line of a check's report.
        if (!m_failure.empty())
            return;
        m_failure = text;
        for (char& c : m_failure)
            if (c == '\n')
                c = ' ';
        while (!m_failure.empty() && m_failure.back() == ' ')
            m_failure.pop_back();
    }

    int consolePrintf(std::string_view text) override { return writeString(text); }
    int writeString(std::string_view text) override {
        std::lock_guard lock(m_mutex);
        // Text may arrive in pieces, so an unfinished line waits in m_line for the next call. A
        // line of 5,000 bytes is kept as its first 4,096 and "..."; m_lineCut makes sure the dots
        // are added once.
        for (const char c : text) {
            if (c == '\n') {
                endLine();
            } else if (m_line.size() < kMostLineBytes) {
                m_line += c;
            } else if (!m_lineCut) {
                m_line += "...";
                m_lineCut = true;
            }
        }
        // Reports the full length even when text was cut, so the writer sees no short write.
        return static_cast<int>(text.size());
    }
    void openOutputFile(const std::string&) override {}
    void closeOutputFile() override {}

    // Read once the run is over.
    std::vector<std::string> takeLines() {
        // A last line without a line end would otherwise be lost. No lock is taken, as the
        // interpreter's thread has ended by now.
        if (!m_line.empty())
            endLine();
        return std::move(m_lines);
    }
    std::optional<engine::TermSnapshot>& result() { return m_result; }
    const std::string& failureText() const { return m_failure; }

private:
    void endLine() {
        if (m_lines.size() < kMostLines)
            m_lines.push_back(std::move(m_line));
        // Needed in both cases: a string that was moved from has unspecified contents, and one
        // beyond the line limit was not moved at all.
        m_line.clear();
        m_lineCut = false;
    }

    // Guards the text and the failure. The result and the step count are written without it and
    // may be read only after the thread has been waited for.
    std::mutex m_mutex;
    std::string m_line;
    bool m_lineCut = false;
    std::vector<std::string> m_lines;
    std::optional<engine::TermSnapshot> m_result;
    std::optional<std::uint64_t> m_steps;
    std::string m_failure;
};

// One program of a check, run to its end or its limits.
struct ProgramRun {
    RunOutcome outcome = RunOutcome::NotRun;
    std::uint64_t steps = 0;
    bool timedOut = false;
    bool stopped = false;  // by a CheckStop
    std::optional<engine::TermSnapshot> result;
    std::vector<std::string> lines;  // from the strategy line on
    std::string failure;

    // The line that follows `marker`; empty when there is none.
    std::string lineAfter(std::string_view marker) const {
        // Stops one short of the end, because a marker on the last line has nothing after it.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
            if (lines[i] == marker)
                return lines[i + 1];
        return {};
    }
    bool hasLineStarting(std::string_view start) const {
        for (const std::string& line : lines)
            if (line.starts_with(start))
                return true;
        return false;
    }
    // A run broken off by a limit shows the term it had come to, a term the
    // program reduces to: one without a redex is the normal form, reached by
    // the last step the limit allowed.
    bool reachedNormalForm() const {
        const bool ended = outcome == RunOutcome::Finished || (outcome == RunOutcome::BrokenOff && !tooDeep());
        // An elided snapshot cannot prove a normal form, since a redex could sit in the part left
        // out. A run broken off for depth is ruled out above, whatever term it left.
        return ended && result && !result->elided() && !hasRedex(*result);
    }
    bool tooDeep() const { return hasLineStarting(tooDeepLine()); }

    static std::string_view tooDeepLine() {
        std::string_view line = CInterpreter::kTooDeepMessage;
        // Kept lines carry no line end, so the message would not match with its own still on.
        line.remove_suffix(1);  // its line end
        return line;
    }
};

void interpret(CInterpreter& interpreter) {
    // Measured on the running thread, because runProgram also names a smallest size and the stack
    // may be less than was asked for. Zero is not passed on.
    if (const std::size_t bytes = currentThreadStackBytes())
        interpreter.setStackBytes(bytes);
    if (interpreter.InitInstance())
        interpreter.Run();
    else
        interpreter.ExitInstance();
}

// A run of a check is known to its CheckStop while it lasts.
class StopScope {
public:
    StopScope(CheckStop* stop, CInterpreter& interpreter) : m_stop(stop), m_interpreter(interpreter) {
        if (m_stop)
            m_stop->enter(m_interpreter);
    }
    ~StopScope() {
        if (m_stop)
            m_stop->leave(m_interpreter);
    }
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

private:
    CheckStop* m_stop;
    CInterpreter& m_interpreter;
};

struct RunLimits {
    // A point in time rather than a duration, so both programs of a check share one limit: if the
    // term uses 7 s of 10 s, the expected term has 3 s left.
    Clock::time_point deadline;
    ThreadPriority priority = ThreadPriority::Normal;
    CheckStop* stop = nullptr;
};

// Writes the compiled text into a private folder, interprets it on a thread of its own and waits
// for it, at most until the deadline before asking it to stop. If the file cannot be written or
// the thread cannot start, the outcome stays NotRun and failure tells why.
ProgramRun runProgram(const std::string& compiled, const std::string& name, const RunOptions& options,
                      const RunLimits& limits) {
    ProgramRun run;
    PrivateRunFolder folder;  // removed with the program when the run is over
    const std::string path = folder.Write(name + ".vrk", compiled);
    if (path.empty()) {
        run.failure = "the compiled check cannot be written into a temporary folder: " + folder.Error();
        return run;
    }
    CheckHost host;
    {
        CInterpreter interpreter(path, options, host);
        // Declared after the interpreter and so destroyed before it: the CheckStop drops its
        // pointer while the interpreter still exists.
        const StopScope stopScope(limits.stop, interpreter);
        std::shared_ptr<WorkerThread> thread;
        try {
            thread =
                WorkerThread::start([&] { interpret(interpreter); }, {CInterpreter::kDefaultStackBytes, limits.priority,
                                                                      CInterpreter::kSmallestStackBytes});
        } catch (const std::exception&) {
            run.failure = "the interpreter could not be started";
        }
        if (thread) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limits.deadline - Clock::now());
            bool stopped = false;
            // A deadline already past gives a negative remainder, which is raised to a wait of 0.
            if (!thread->wait(static_cast<int>(std::max<std::int64_t>(left.count(), 0)))) {
                interpreter.requestStop();
                stopped = true;
                // This wait has no limit, because the thread works on the interpreter and host
                // that live in this stack frame; returning earlier would leave it with dangling
                // references.
                thread->wait();
            }
            run.outcome = interpreter.outcome();
            // Falls back on the interpreter's own count when no pass ended and the host therefore
            // has none.
            run.steps = host.reductionSteps().value_or(interpreter.stepCount());
            // A run that finished counts as finished even if a stop or the deadline came at the
            // last moment. A requested stop goes before the time limit, so the two flags are not
            // both set.
            run.stopped = limits.stop && limits.stop->requested() && run.outcome != RunOutcome::Finished;
            run.timedOut = stopped && !run.stopped && run.outcome != RunOutcome::Finished;
        }
    }
    std::vector<std::string> lines = host.takeLines();
    std::size_t start = 0;
    // Drops what was printed before the strategy line. When that line is missing the search runs
    // to the end and no lines are kept.
    while (start < lines.size() && !lines[start].starts_with("Strategy: "))
        ++start;
    run.lines.assign(std::make_move_iterator(lines.begin() + static_cast<std::ptrdiff_t>(start)),
                     std::make_move_iterator(lines.end()));
    run.result = std::move(host.result());
    // A reason noted here, such as a thread that did not start, goes before the one the host
    // collected.
    if (run.failure.empty())
        run.failure = host.failureText();
    return run;
}

std::string timeText(std::chrono::milliseconds time) {
    // 2000 ms reads "2 s", while 1500 ms stays "1500 ms", so no fraction is rounded away.
    if (time.count() % 1000 == 0)
        return std::to_string(time.count() / 1000) + " s";
    return std::to_string(time.count()) + " ms";
}

// A check's limits: its run options, the object budget it asked for (more
// than the options' when memory cut it down) and its time.
struct CheckLimits {
    RunOptions options;
    std::uint32_t askedObjects = 0;
    std::chrono::milliseconds time{};
};

// Why a run gave no normal form.
std::string noNormalForm(const ProgramRun& run, const CheckLimits& limits) {
    const RunOptions& options = limits.options;
    const std::chrono::milliseconds timeLimit = limits.time;
    switch (run.outcome) {
    case RunOutcome::NotRun:
        return "the compiled check could not be run" + (run.failure.empty() ? "" : ": " + run.failure);
    case RunOutcome::Failed: return "the run failed: " + run.failure;
    // The causes are told apart by elimination: time, then objects, then depth, and what remains
    // is the step limit. A memory shortage and a spent budget print the same line, so the narrower
    // memory case has to be tested first.
    case RunOutcome::BrokenOff:
        if (run.timedOut)
            return "stopped at the time limit of " + timeText(timeLimit) + " after " + stepsText(run.steps);
        // If a check asks for 5,000,000 objects and memory holds 2,000,000, the run ends at the
        // lower number and the message names both.
        if (run.hasLineStarting(kObjectsReached) &&
            limits.askedObjects > static_cast<std::uint32_t>(options.maxObjects))
            return "the memory ran out after " + stepsText(run.steps) + ": this machine holds " +
                   std::to_string(static_cast<std::uint32_t>(options.maxObjects)) +
                   " objects for the check, fewer than its object budget of " + std::to_string(limits.askedObjects);
        if (run.hasLineStarting(kObjectsReached))
            return "the object budget of " + std::to_string(static_cast<std::uint32_t>(options.maxObjects)) +
                   " ran out after " + stepsText(run.steps);
        if (run.tooDeep())
            return "the term is nested too deeply for the interpreter's stack";
        return "no normal form within " + stepsText(options.maxSteps);
    case RunOutcome::Finished: break;
    }
    if (!run.result || run.result->elided())
        return "the result has more than " + std::to_string(kMostComparedNodes) + " nodes, too many to compare";
    return "the reduction ended at a term that is no normal form: " + std::string(run.lineAfter(kInterpreting));
}

// "got T, retranslated R" for the term the run ended with.
std::string got(const ProgramRun& run) {
    std::string text = "got " + run.lineAfter(kInterpreting);
    const std::string retranslated = run.lineAfter(kRetranslating);
    if (!retranslated.empty())
        text += ", retranslated " + retranslated;
    return text;
}

// The check's own options win over the base, and trace and output file are turned off. The base
// strategy is not used: kDefaultCheckStrategy replaces it, so a check gives the same verdict
// whatever strategy is set for ordinary runs.
RunOptions optionsOf(const vrk::CheckItem& check, const RunOptions& base) {
    RunOptions options = base;
    options.debugTrace = false;
    options.outputFile = false;
    options.strategy = kDefaultCheckStrategy;
    switch (check.options.strategy) {
    case vrk::CheckStrategy::Normal: options.strategy = Strategy::NormalOrder; break;
    case vrk::CheckStrategy::Applicative: options.strategy = Strategy::ApplicativeOrder; break;
    case vrk::CheckStrategy::Leftmost: options.strategy = Strategy::LeftmostOutermost; break;
    case vrk::CheckStrategy::Default: break;
    }
    if (check.options.steps)
        options.maxSteps = *check.options.steps;
    if (check.options.objects)
        options.maxObjects = static_cast<std::int32_t>(*check.options.objects);
    return options;
}

// The object budget that the memory holds.
std::uint32_t objectsHeld(std::uint64_t memoryBytes) {
    // Zero stands for no memory limit, so the budget is not cut.
    if (memoryBytes == 0)
        return UINT32_MAX;
    // The comparison keeps the unsigned subtraction from wrapping when memory is below the base
    // amount. That case gives 0 objects, which the clamp raises to 1.
    const std::uint64_t objects =
        memoryBytes > kCheckBaseBytes ? (memoryBytes - kCheckBaseBytes) / kCheckBytesPerObject : 0;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(objects, 1, UINT32_MAX));
}

CheckLimits limitsOf(const vrk::CheckItem& check, const CheckSettings& settings) {
    CheckLimits limits{optionsOf(check, settings.run), 0, settings.timeLimit};
    // Noted before the cut below, so that noNormalForm can tell a budget lowered by memory from
    // one that was simply used up.
    limits.askedObjects = static_cast<std::uint32_t>(limits.options.maxObjects);
    const std::uint32_t held = objectsHeld(settings.memoryBytes);
    if (limits.askedObjects > held)
        limits.options.maxObjects = static_cast<std::int32_t>(held);  // compared as unsigned
    return limits;
}

// The verdict on a check whose term's run is `term` (and, for "=", the
// expected term's run `expected`).
void judge(const vrk::CheckItem& check, const ProgramRun& term, const ProgramRun* expected, const CheckLimits& limits,
           CheckResult& result) {
    // Handled first, because here a missing normal form is the success: the check passes when a
    // limit broke the run off before one was reached. A run that failed or never began does not
    // pass.
    if (check.relation == vrk::CheckRelation::Diverges) {
        result.passed = term.outcome == RunOutcome::BrokenOff && !term.reachedNormalForm();
        if (term.outcome == RunOutcome::Finished || term.reachedNormalForm())
            result.detail = (term.reachedNormalForm() ? "has a normal form: " : "the reduction ended: ") + got(term);
        else if (!result.passed)
            result.detail = noNormalForm(term, limits);
        return;
    }
    if (!term.reachedNormalForm()) {
        result.detail = noNormalForm(term, limits);
        return;
    }
    if (check.relation == vrk::CheckRelation::Value) {
        result.passed = standsFor(*term.result, check.value);
        if (!result.passed) {
            // A term that decodes is shown as its value; otherwise the detail gives the printed
            // term and says that it is no value.
            const std::optional<std::string> value = explorer::decode(*term.result);
            result.detail = value ? "got " + *value : got(term) + ", which is no value";
        }
        return;
    }
    // The expected run exists here: runCheck makes one for "=" when the term reached its normal
    // form, and the other relations have returned above.
    if (!expected->reachedNormalForm()) {
        result.detail = "the expected term: " + noNormalForm(*expected, limits);
        return;
    }
    result.passed = sameUpToBoundNames(*term.result, *expected->result);
    if (!result.passed)
        result.detail = got(term);
}

// What the window shows of a failed check beside each other.
void keepTerms(const vrk::CheckItem& check, ProgramRun& term, ProgramRun* expected, CheckResult& result) {
    // Must be read before the result is moved out below, since the answer is found by searching
    // that term for a redex.
    result.gotNormalForm = term.reachedNormalForm();
    if (term.result)
        result.got = std::make_shared<const engine::TermSnapshot>(std::move(*term.result));
    if (expected && expected->result && expected->reachedNormalForm())
        result.expected = std::make_shared<const engine::TermSnapshot>(std::move(*expected->result));
    if (check.relation == vrk::CheckRelation::Value)
        if (std::optional<engine::TermSnapshot> value = valueTerm(check.value, kMostComparedNodes))
            result.expected = std::make_shared<const engine::TermSnapshot>(std::move(*value));
}

}  // namespace

// Uses the budget after limitsOf has cut it to the memory, so the answer reflects what the run may
// really hold. The product is formed in 64 bits because objects alone can fill 32.
std::uint64_t checkMemory(const vrk::CheckItem& check, const CheckSettings& settings) {
    const auto objects = static_cast<std::uint32_t>(limitsOf(check, settings).options.maxObjects);
    return kCheckBaseBytes + std::uint64_t{objects} * kCheckBytesPerObject;
}

void CheckStop::requestStop() {
    // Setting the flag and stopping the listed interpreters happen under one lock. An interpreter
    // that enters at the same time is either in the list already or sees the flag in enter, so
    // none slips through. The flag is not reset, so one CheckStop serves for one stop.
    std::lock_guard lock(m_mutex);
    m_requested = true;
    for (CInterpreter* interpreter : m_running)
        interpreter->requestStop();
}

bool CheckStop::requested() const {
    std::lock_guard lock(m_mutex);
    return m_requested;
}

bool CheckStop::running() const {
    std::lock_guard lock(m_mutex);
    return !m_running.empty();
}

void CheckStop::enter(CInterpreter& interpreter) {
    std::lock_guard lock(m_mutex);
    m_running.push_back(&interpreter);
    if (m_requested)
        interpreter.requestStop();
}

void CheckStop::leave(const CInterpreter& interpreter) {
    std::lock_guard lock(m_mutex);
    // Once this returns, requestStop can no longer reach the interpreter, which may then be
    // destroyed.
    std::erase(m_running, &interpreter);
}

std::string testFileStem(const std::string& testFile) {
    std::string name = testFile.substr(file_kinds::nameStart(testFile));
    // Without the marker find gives npos, the largest size there is, and the minimum leaves the
    // name whole.
    name.resize(std::min(name.size(), name.find(vrk::kTestFileMarker)));
    return name;
}

std::string checkProgramName(const std::string& testFile, const vrk::CheckItem& check) {
    return testFileStem(testFile) + "-line" + std::to_string(check.pos.line);
}

// Runs the check's term, for "=" also the expected term, and lets judge compare them. A result
// comes back in each case: a stop sets stopped and gives no verdict, and an exception becomes a
// failed check with its message as the detail.
CheckResult runCheck(const vrk::CheckItem& check, const vrk::CompiledCheck& compiled, const CheckSettings& settings,
                     const std::string& programName, CheckStop* stop) {
    const Clock::time_point start = Clock::now();
    const RunLimits limits{start + settings.timeLimit, settings.priority, stop};
    CheckResult result;
    try {
        // A stop between two checks is caught here, before any file is written or thread started.
        if (stop && stop->requested()) {
            result.stopped = true;
            return result;
        }
        const CheckLimits checkLimits = limitsOf(check, settings);
        const RunOptions& options = checkLimits.options;
        ProgramRun term = runProgram(compiled.term, programName, options, limits);
        std::optional<ProgramRun> expected;
        // The second run is made only when it can decide something: without a normal form of the
        // term the check has already failed.
        if (check.relation == vrk::CheckRelation::Equal && term.reachedNormalForm() && !term.stopped) {
            RunOptions quiet = options;
            // The expected term's retranslation is not shown anywhere, so that work is spared.
            quiet.retranslation = engine::RetranslationMode::None;
            expected = runProgram(compiled.expected, programName + "-expected", quiet, limits);
        }
        result.stopped = term.stopped || (expected && expected->stopped);
        if (!result.stopped)
            judge(check, term, expected ? &*expected : nullptr, checkLimits, result);
        // Counts the term's own steps; those of the expected term are left out.
        result.steps = term.steps;
        result.transcript = std::move(term.lines);
        if (settings.keepTerms && !result.passed && !result.stopped)
            keepTerms(check, term, expected ? &*expected : nullptr, result);
    } catch (const std::exception& error) {
        // Memory for the comparison, say: this check fails, the others go on.
        result = CheckResult{};
        result.detail = std::string("the check could not be run: ") + error.what();
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

}  // namespace qel
