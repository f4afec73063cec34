#pragma once
// CInterpreter: one run of a compiled program from load to statistics line.
//
// How a caller drives a run:
//   qel::CInterpreter run(path, host);      // any thread
//   if (run.InitInstance())                 // settings, banner, load
//       run.Run();                          // reduction, result, statistics; ends with ExitInstance
//   else
//       run.ExitInstance();                 // clean-up after a load that did not succeed
//   run.outcome();                          // how it ended
// InitInstance and Run belong on the interpreter's own thread, which needs a
// large stack (30,000,000 bytes; pass the size to setStackBytes when it
// differs).  From any other thread: Stop sets MaxSteps to 0 and stopRequested
// to 1; suspend()/resume() hold and continue the reduction at its next step
// (a stop ends the hold); ForceExit() ends the run at once and cleans up, and
// returns when the run's thread has left InitInstance and Run (or, when it
// does not within kForceExitWait, false: the run then cleans up itself).  Every
// effect on the world goes through the RunHost.

#include "engine/reduction.h"
#include "engine/retranslation.h"
#include "engine/run_host.h"
#include "engine/term_graph.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace qel {

class CInterpreter final {
public:
    using Outcome = RunOutcome;

    static constexpr std::size_t kDefaultStackBytes = 30'000'000;
    // Written to the console when a term is nested too deeply for the stack.
    static constexpr const char* kTooDeepMessage =
        "Evaluation stopped: the term is nested too deeply for the interpreter's stack.\n";

    CInterpreter(std::string fileName, RunHost& host);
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

    void suspend() { pauseGate_.suspend(); }
    void resume() { pauseGate_.resume(); }
    bool isSuspended() const { return pauseGate_.isSuspended(); }

    Outcome outcome() const { return outcome_.load(); }
    void setStackBytes(std::size_t bytes) { stackBytes_ = bytes; }
    // The running thread's stack, when its host can tell it (see ThreadStack).
    void setThreadStack(ThreadStack stack) { threadStack_ = stack; }

    const std::string& fileName() const { return fileName_; }
    // The output file's path: the path up to the first ".vrk" of its file name,
    // then ".lco".
    std::string outputFilePath() const;
    // The file name without its folders.
    std::string programName() const;

    enum class Ending { Finished, Stopped, StepLimit };
    // The run's last line; every count is an unsigned decimal.
    static std::string statisticsLine(const std::string& program, std::uint64_t steps, std::uint64_t reductions,
                                      int seconds, Ending ending);

    // Safe to read from any thread while the run goes on.
    std::uint64_t stepCount() const { return reducer_.stepCount.load(std::memory_order_relaxed); }
    std::uint64_t reductionCount() const { return reducer_.reductionCount; }
    std::int32_t objectCount() const { return graph_.objectCount; }
    // Allocation figures of the run so far; they outlive the clean-up.
    const engine::NodeStatistics& nodeStatistics() const { return graph_.statistics; }

    std::atomic<std::uint64_t> MaxSteps{0};
    std::atomic<std::int32_t> stopRequested{0};

private:
    class ConsoleSink final : public engine::TextSink {
    public:
        explicit ConsoleSink(RunHost& host) : host_(host) {}
        void formatted(std::string_view text) override;
        void plain(std::string_view text) override;
        void messageBox(std::string_view text) override;

    private:
        RunHost& host_;
    };

    // Marks the calling thread as inside InitInstance or Run, so that
    // ForceExit from another thread waits for it to leave.
    class BusyScope {
    public:
        explicit BusyScope(CInterpreter& owner);
        ~BusyScope();

    private:
        CInterpreter& owner_;
    };

    void readSettings();
    void writeBanner();
    int runProgram();
    int failRun(Failure kind, const char* message);
    int abandonRun();
    void closeOutputFile();
    void reportOutputFileError();
    engine::RetranslationMode retranslationMode() const;

    RunHost& host_;
    std::string fileName_;
    std::int32_t DebugPrint = 0;
    std::int32_t OutputFile = 0;
    std::int32_t NormalOrder = 0;
    std::int32_t RetranslationNone = 0;
    std::int32_t RetranslationLow = 0;
    std::int32_t RetranslationDeep = 0;
    std::int32_t ShowRenaming = 0;

    engine::RunControl control_{MaxSteps, stopRequested};
    engine::TermGraph graph_{control_};
    ConsoleSink sink_{host_};
    engine::Reducer reducer_{graph_, control_, sink_};
    engine::PauseGate pauseGate_;
    std::size_t stackBytes_ = kDefaultStackBytes;
    ThreadStack threadStack_;
    std::atomic<Outcome> outcome_{Outcome::NotRun};

    std::mutex exitMutex_;
    bool exited_ = false;
    std::atomic<bool> exitForced_{false};
    std::mutex busyMutex_;
    std::condition_variable busyEnded_;
    int busy_ = 0;
    std::thread::id busyThread_;
};

}  // namespace qel
