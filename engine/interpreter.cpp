// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/interpreter.h"

#include "core/file_kinds.h"
#include "engine/build_stamp.h"
#include "engine/loader.h"
#include "engine/printing.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>
#include <regex>

namespace qel {

namespace {

constexpr const char* kBannerHead = "Lambda Calculus Interpreter Engine V1.0 Build: ";
constexpr const char* kMakersLine = "Made by TRVA for the Qelwright environment.\n";

// Measures first, then writes. The first vsnprintf has no buffer and only returns the length; it
// uses up the argument list it is given, so it gets the copy. A length of 0 or below gives an
// empty string.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(out.data(), out.size() + 1, pattern, args);
    va_end(args);
    return out;
}

}  // namespace

// ---- Console and busy tracking -------------------------------------------

void CInterpreter::ConsoleSink::formatted(std::string_view text) {
    if (RunConsole* console = m_host.console())
        console->consolePrintf(text);
}

void CInterpreter::ConsoleSink::plain(std::string_view text) {
    if (RunConsole* console = m_host.console())
        console->writeString(text);
}

void CInterpreter::ConsoleSink::messageBox(std::string_view text) { m_host.failure(Failure::IllegalEvaluation, text); }

// The count and the thread id change together under m_busyMutex because ForceExit reads both under
// it: the count to wait for 0, the id to recognise a call from the run's own thread.
CInterpreter::BusyScope::BusyScope(CInterpreter& owner) : m_owner(owner) {
    std::lock_guard lock(m_owner.m_busyMutex);
    ++m_owner.m_busy;
    m_owner.m_busyThread = std::this_thread::get_id();
}

CInterpreter::BusyScope::~BusyScope() {
    {
        std::lock_guard lock(m_owner.m_busyMutex);
        --m_owner.m_busy;
    }
    m_owner.m_busyEnded.notify_all();
}

// ---- Life cycle ------------------------------------------------------------

CInterpreter::CInterpreter(std::string fileName, const RunOptions& options, RunHost& host)
    : m_host(host), m_fileName(std::move(fileName)), m_options(options), MaxSteps(options.maxSteps) {
    m_control.maxObjects = m_options.maxObjects;
    // m_leftmost gets its gate and flags only in reduceLeftmost, so a setting meant for both
    // strategies has to be added there too.
    m_reducer.pauseGate = &m_pauseGate;
    m_reducer.debugPrint = m_options.debugTrace;
    m_reducer.showRenaming = m_options.showRenaming;
}

CInterpreter::~CInterpreter() = default;

// The stop is noted before the gate opens, so a reduction held in a pause wakes up to find it.
void CInterpreter::requestStop() {
    m_control.stop();  // the stop request also ends a retranslation that is marking
    m_pauseGate.releaseAll();
}

void CInterpreter::writeBanner() {
    m_sink.formatted(kBannerHead);
    m_sink.formatted(buildStamp() + "\n");
    m_sink.formatted(kMakersLine);
}

// After false the outcome is NotRun and the caller still owes an ExitInstance, which clears the
// graph and tells the host.
bool CInterpreter::InitInstance() {
    BusyScope busy(*this);
    try {
        writeBanner();
        engine::LoadResult result = engine::loadProgram(m_fileName, m_graph);
        if (result.loaded && !m_exitForced)
            return true;
        if (!result.message.empty())
            m_host.failure(Failure::Load, result.message);
    } catch (...) {
        // Nothing of the run has started; it simply does not take place.
    }
    m_outcome = Outcome::NotRun;
    return false;
}

std::string CInterpreter::outputFilePath() const {
    return file_kinds::swapInName(m_fileName, file_kinds::kCompiledProgram, file_kinds::kRunOutput);
}

// Both separators count on any platform: "runs/a.vrk" and "runs\a.vrk" both give "a.vrk".
std::string CInterpreter::programName() const {
    std::size_t cut = m_fileName.find_last_of("/\\");
    return cut == std::string::npos ? m_fileName : m_fileName.substr(cut + 1);
}

void CInterpreter::closeOutputFile() {
    if (RunConsole* console = m_host.console())
        console->closeOutputFile();
}

// The scope object comes first so that it is destroyed last: a ForceExit waiting in another thread
// sees the run as left only after ExitInstance has cleaned up here.
int CInterpreter::Run() {
    BusyScope busy(*this);
    if (m_exitForced)
        return abandonRun();
    installTerminateHandler();
    // Until the run says otherwise, an end from outside breaks it off.
    m_outcome = Outcome::BrokenOff;
    m_host.runStarted();
    try {
        return runProgram();
    } catch (const engine::CopyFailure&) {
        try {
            m_outcome = Outcome::Failed;
            m_host.failure(Failure::CopyFailure, "Out of Memory.\n");
            closeOutputFile();
            ExitInstance();
        } catch (...) {
            // Reporting or cleaning up failed as well; _Exit ends the process at once, without
            // running destructors or exit handlers.
            std::_Exit(-1);
        }
        return 0;
    } catch (const std::bad_alloc&) {
        // A bad_alloc is a std::exception too, so this handler has to stand before the next one,
        // or lack of memory would be reported as LibraryError.
        return failRun(Failure::OutOfMemory, "Out of Memory.\nPlease close the application as soon as possible.");
    } catch (const std::exception&) {
        return failRun(Failure::LibraryError,
                       "Unusual error detected.\nPlease close the application as soon as possible.");
    } catch (...) {
        return failRun(Failure::Unsupported,
                       "Unsupported error detected.\nPlease close the application as soon as possible.");
    }
}

int CInterpreter::failRun(Failure kind, const char* message) {
    // Set ahead of ExitInstance, which passes the outcome to the host; otherwise the host would
    // hear BrokenOff, the value Run began with.
    m_outcome = Outcome::Failed;
    m_host.failure(kind, message);
    // The console keeps an open output file until told otherwise, and would
    // write the next run into this one.
    closeOutputFile();
    ExitInstance();
    return 0;
}

int CInterpreter::abandonRun() {
    m_outcome = Outcome::BrokenOff;
    closeOutputFile();
    ExitInstance();
    return 0;
}

// The console says so when the output file could not be opened or written;
// the run goes on without it.
void CInterpreter::reportOutputFileError() {
    RunConsole* console = m_host.console();
    if (!console)
        return;
    std::string reason = console->takeOutputFileError();
    if (!reason.empty())
        m_sink.formatted(format("Can't write the output file %s: %s\n", outputFilePath().c_str(), reason.c_str()));
}

// Returns 1 even when a stop or the step limit broke off the reduction, and 0 only after
// ForceExit. Failures leave as exceptions, which Run turns into messages.
int CInterpreter::runProgram() {
    if (m_options.outputFile) {
        if (RunConsole* console = m_host.console())
            console->openOutputFile(outputFilePath());
        reportOutputFileError();
    }
    const bool normalOrder = m_options.strategy == Strategy::NormalOrder;
    // leftmost() is asked first because normalOrder is false for that strategy too, which would
    // then be announced as applicative order.
    m_sink.formatted(leftmost()    ? "Strategy: leftmost outermost\n"
                     : normalOrder ? "Strategy: normal order\n"
                                   : "Strategy: applicative order\n");
    m_sink.formatted("Interpreting...\n");
    if (m_options.debugTrace)
        engine::writeTermLine(m_graph, m_graph.programTerm, m_options.showRenaming, m_sink);

    std::time_t start = std::time(nullptr);
    // With 8 GiB of stack and 512 bytes per level this allows (8589934592 - 1048576) / 512 =
    // 16775168 levels. A stack size given by setStackBytes after this point has no effect on the
    // limit.
    m_reducer.limitDepth(depthLimit(m_stackBytes));
    // Stays null when the host does not observe, and is cleared after the reduction so that
    // retranslation, which is given m_reducer, reports no events through it. reduceLeftmost copies
    // the pointer, so it must be set before that call.
    m_reducer.events = m_host.observesReduction() ? &m_host : nullptr;
    engine::Node* result = leftmost() ? reduceLeftmost() : m_reducer.reduce(m_graph.programTerm, normalOrder);
    m_reducer.events = nullptr;
    std::time_t end = std::time(nullptr);
    // After ForceExit nothing more is written; the result needs no release of its own, as
    // ExitInstance clears the whole graph.
    if (m_exitForced)
        return abandonRun();
    if (m_options.debugTrace)
        m_sink.formatted("DEBUG final result\n");
    engine::writeTermLine(m_graph, result, m_options.showRenaming, m_sink);

    // Both strategies count in these two counters. They are copied before retranslation is handed
    // m_reducer, so the statistics line tells of the reduction alone.
    const std::uint64_t steps = m_reducer.stepCount;
    const std::uint64_t reductions = m_reducer.reductionCount;
    // A lambda, not a value, because a stop may still arrive during retranslation and must show in
    // the ending. With a limit of 1000, a run that took exactly 1000 steps counts as broken off.
    auto brokenOff = [&] { return MaxSteps.load() == steps || stopRequested.load() != 0; };
    const engine::RetranslationMode mode = m_options.retranslation;
    if (mode != engine::RetranslationMode::None && m_graph.declarationCount >= 1 && !brokenOff())
        engine::retranslate(m_graph, m_reducer, result, mode, m_options.showRenaming, m_sink);
    if (m_exitForced)
        return abandonRun();

    auto seconds = static_cast<long>(end - start);
    if (seconds == 0)
        seconds = 1;
    if (m_reducer.depthExhausted())
        m_sink.formatted(kTooDeepMessage);
    if (m_control.maxObjectsReached)
        m_sink.formatted(format("Maximum objects reached: %d\n", m_control.maxObjects));
    // The result goes back to whichever part produced it, and only here, after printing and
    // retranslation have read it.
    if (leftmost())
        m_leftmost.releaseResult();
    else
        m_graph.releaseTerm(result);

    // The stop is asked about before the step limit is assumed: a stop after 40 steps sets the
    // limit to 0, and the line must say 40 steps and a break, not a maximum reached.
    const Ending ending = !brokenOff()                ? Ending::Finished
                          : stopRequested.load() != 0 ? Ending::Stopped
                                                      : Ending::StepLimit;
    m_sink.formatted(statisticsLine(programName(), steps, reductions, static_cast<int>(seconds), ending));
    m_outcome = ending == Ending::Finished ? Outcome::Finished : Outcome::BrokenOff;
    closeOutputFile();
    if (m_options.outputFile)
        reportOutputFileError();  // a write that failed: the console only
    ExitInstance();
    return 1;
}

engine::Node* CInterpreter::reduceLeftmost() {
    m_leftmost.debugPrint = m_options.debugTrace;
    m_leftmost.showRenaming = m_options.showRenaming;
    m_leftmost.pauseGate = &m_pauseGate;
    m_leftmost.events = m_reducer.events;
    return m_leftmost.reduce(m_graph.programTerm);
}

// The three forms are read back by endingOf, so a change of wording here needs the same change in
// its expressions. The step limit form leaves out the time.
std::string CInterpreter::statisticsLine(const std::string& program, std::uint64_t steps, std::uint64_t reductions,
                                         int seconds, Ending ending) {
    const auto s = static_cast<unsigned long long>(steps);
    switch (ending) {
    case Ending::Finished:
        return format("%s - %llu step(s) - %llu reduction(s) - %d sec(s)\n", program.c_str(), s,
                      static_cast<unsigned long long>(reductions), seconds);
    case Ending::Stopped: return format("%s - %llu step(s) - %d sec(s) - break\n", program.c_str(), s, seconds);
    case Ending::StepLimit: break;
    }
    return format("%s - maximum %llu step(s) reached - break\n", program.c_str(), s);
}

// Expects the line without its line end: the whole text must match, and "." does not match a
// newline. The leading ".*" lets the program's name contain " - " itself.
std::optional<CInterpreter::Ending> CInterpreter::endingOf(std::string_view line) {
    // The program's name comes first and may hold anything; a name longer
    // than any path makes the line no statistics line.
    static const std::regex finished(R"(.* - [0-9]+ step\(s\) - [0-9]+ reduction\(s\) - [0-9]+ sec\(s\))");
    static const std::regex stopped(R"(.* - [0-9]+ step\(s\) - [0-9]+ sec\(s\) - break)");
    static const std::regex stepLimit(R"(.* - maximum [0-9]+ step\(s\) reached - break)");
    constexpr std::size_t kLongest = 8192;
    if (line.size() > kLongest)
        return std::nullopt;
    const auto matches = [&](const std::regex& form) { return std::regex_match(line.begin(), line.end(), form); };
    if (matches(finished))
        return Ending::Finished;
    if (matches(stopped))
        return Ending::Stopped;
    if (matches(stepLimit))
        return Ending::StepLimit;
    return std::nullopt;
}

int CInterpreter::ExitInstance() {
    std::lock_guard lock(m_exitMutex);
    // Run and ForceExit may both arrive here. The first caller cleans up and reports the end under
    // the lock; a later one waits for it and returns without a second runEnded.
    if (m_exited)
        return 0;
    m_exited = true;
    installTerminateHandler();
    try {
        m_graph.clear();
    } catch (...) {
        m_host.failure(Failure::CleanUp, "Could not exit interpreter thread instance.");
    }
    m_host.runEnded(m_outcome.load());
    return 0;
}

bool CInterpreter::ForceExit() {
    // Set before the stop is requested: a reduction ended by that stop then finds the flag and
    // leaves through abandonRun instead of printing a result and statistics.
    m_exitForced = true;
    requestStop();
    {
        std::unique_lock lock(m_busyMutex);
        // Called from within the run itself (a host callback): the run unwinds
        // and cleans up on its own.
        if (m_busy > 0 && m_busyThread == std::this_thread::get_id())
            return true;
        // A run held up where it looks at no stop request (a host call that
        // blocks, say) must not freeze the caller: after the wait the run is
        // left to unwind and clean up by itself when it can.
        if (!m_busyEnded.wait_for(lock, kForceExitWait, [this] { return m_busy == 0; }))
            return false;
    }
    ExitInstance();
    return true;
}

}  // namespace qel
