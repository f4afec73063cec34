// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CInterpreter: one run of a compiled program from load to statistics line.
//
// How a caller drives a run:
//   qel::CInterpreter run(path, options, host);  // any thread
//   if (run.InitInstance())                 // settings, banner, load
//       run.Run();                          // reduction, result, statistics; ends with ExitInstance
//   else
//       run.ExitInstance();                 // clean-up after a load that did not succeed
//   run.outcome();                          // how it ended
// InitInstance and Run belong on the interpreter's own thread, which needs a
// large stack (kDefaultStackBytes; pass the size to setStackBytes when it
// differs).  From any other thread: requestStop() ends the run at its next
// step, whenever it is called after construction; pause()/resume() hold and
// continue the reduction at its next step (a stop ends the hold); ForceExit() ends the run at once and cleans up, and
// returns when the run's thread has left InitInstance and Run (or, when it
// does not within kForceExitWait, false: the run then cleans up itself).  Every
// effect on the world goes through the RunHost.

#include "engine/leftmost_machine.h"
#include "engine/reduction.h"
#include "engine/retranslation.h"
#include "engine/run_host.h"
#include "engine/run_options.h"
#include "engine/term_graph.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// Builds with the address checker have frames of their own size.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_ADDRESS_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ADDRESS_CHECKS 1
#endif
#endif

namespace qel {

class CInterpreter final {
public:
    using Outcome = RunOutcome;

    // Evaluation recurses once per level of the term.  The stack it runs on
    // bounds how deep it may nest: a level takes at most kStackBytesPerLevel
    // in any build, and kStackReserve is kept for the work at the deepest
    // level.  The interpreter's thread asks for kDefaultStackBytes; the system
    // reserves that much address space and takes memory for it only as deep
    // recursion reaches into it.
#if defined(QEL_ADDRESS_CHECKS)
    static constexpr std::size_t kStackBytesPerLevel = 4096;  // the checker's frames are larger
#elif defined(__OPTIMIZE__)
    static constexpr std::size_t kStackBytesPerLevel = 512;
#else
    static constexpr std::size_t kStackBytesPerLevel = 2048;  // unoptimised frames are larger
#endif
    static constexpr std::size_t kStackReserve = std::size_t(1) << 20;
    static constexpr std::size_t kDefaultStackBytes = std::size_t(8) << 30;
    // The least a run's thread is started with where the system cannot
    // reserve kDefaultStackBytes (a limit on the address space, say).
    static constexpr std::size_t kSmallestStackBytes = std::size_t(64) << 20;
    // The levels evaluation may nest on a stack of `stackBytes`.
    static constexpr std::uint64_t depthLimit(std::size_t stackBytes) {
        const std::size_t usable = stackBytes > 2 * kStackReserve ? stackBytes - kStackReserve : stackBytes / 2;
        return usable / kStackBytesPerLevel;
    }
    // Written to the console when a term is nested too deeply for the stack.
    static constexpr const char* kTooDeepMessage =
        "Evaluation stopped: the term is nested too deeply for the interpreter's stack.\n";

    CInterpreter(std::string fileName, const RunOptions& options, RunHost& host);
    ~CInterpreter();
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    bool InitInstance();
    int Run();  // 1 after a normal end, 0 after a failure
    int ExitInstance();
    // False when the run did not leave within kForceExitWait; it then ends
    // and cleans up by itself.
    bool ForceExit();
    static constexpr std::chrono::milliseconds kForceExitWait{2000};

    // The one way to stop a run: the step limit becomes 0 and the stop is
    // noted, so the reduction ends at its next step and the run reports a
    // break.  Safe from any thread and at any moment, also before the run has
    // started.
    void requestStop();
    bool stopWasRequested() const { return stopRequested.load() != 0; }

    void pause() { m_pauseGate.suspend(); }
    void resume() { m_pauseGate.resume(); }
    bool isPaused() const { return m_pauseGate.isSuspended(); }
    const RunOptions& options() const { return m_options; }

    Outcome outcome() const { return m_outcome.load(); }
    // The size of the stack the run has, when it differs from kDefaultStackBytes.
    void setStackBytes(std::size_t bytes) { m_stackBytes = bytes; }

    const std::string& fileName() const { return m_fileName; }
    // The output file's path: the path up to the first ".vrk" of its file name,
    // then ".lco".
    std::string outputFilePath() const;
    // The file name without its folders.
    std::string programName() const;

    enum class Ending { Finished, Stopped, StepLimit };
    // The run's last line; every count is an unsigned decimal.
    static std::string statisticsLine(const std::string& program, std::uint64_t steps, std::uint64_t reductions,
                                      int seconds, Ending ending);
    // How the run that a statistics line ends went; nothing for another line.
    static std::optional<Ending> endingOf(std::string_view line);

    // Safe to read from any thread while the run goes on.
    std::uint64_t stepCount() const { return m_reducer.stepCount.load(std::memory_order_relaxed); }
    std::uint64_t reductionCount() const { return m_reducer.reductionCount; }
    std::int32_t objectCount() const { return m_graph.objectCount; }
    // Allocation figures of the run so far; they outlive the clean-up.
    const engine::NodeStatistics& nodeStatistics() const { return m_graph.statistics; }

private:
    class ConsoleSink final : public engine::TextSink {
    public:
        explicit ConsoleSink(RunHost& host) : m_host(host) {}
        void formatted(std::string_view text) override;
        void plain(std::string_view text) override;
        void messageBox(std::string_view text) override;

    private:
        RunHost& m_host;
    };

    // Marks the calling thread as inside InitInstance or Run, so that
    // ForceExit from another thread waits for it to leave.
    class BusyScope {
    public:
        explicit BusyScope(CInterpreter& owner);
        ~BusyScope();

    private:
        CInterpreter& m_owner;
    };

    void writeBanner();
    int runProgram();
    int failRun(Failure kind, const char* message);
    int abandonRun();
    void closeOutputFile();
    void reportOutputFileError();
    bool leftmost() const { return m_options.strategy == Strategy::LeftmostOutermost; }
    engine::Node* reduceLeftmost();

    RunHost& m_host;
    std::string m_fileName;
    const RunOptions m_options;
    // The reduction reads both between its steps; only requestStop writes
    // them once the run exists.
    std::atomic<std::uint64_t> MaxSteps{0};
    std::atomic<std::int32_t> stopRequested{0};

    engine::RunControl m_control{MaxSteps, stopRequested};
    engine::TermGraph m_graph{m_control};
    ConsoleSink m_sink{m_host};
    engine::Reducer m_reducer{m_graph, m_control, m_sink};
    engine::LeftmostMachine m_leftmost{m_graph, m_control, m_sink, m_reducer.stepCount, m_reducer.reductionCount};
    engine::PauseGate m_pauseGate;
    std::size_t m_stackBytes = kDefaultStackBytes;
    std::atomic<Outcome> m_outcome{Outcome::NotRun};

    std::mutex m_exitMutex;
    bool m_exited = false;
    std::atomic<bool> m_exitForced{false};
    std::mutex m_busyMutex;
    std::condition_variable m_busyEnded;
    int m_busy = 0;
    std::thread::id m_busyThread;
};

}  // namespace qel
