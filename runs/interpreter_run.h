// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One execution of a compiled program: a CInterpreter on a worker thread of
// its own (a 30,000,000-byte stack, one step below normal priority), with the
// world it writes to.  The run is its own record: it keeps the console by its
// thread-safe handle and tells its owner that it has ended only when its
// thread is done with everything, so that the next execution can never meet
// this one's last lines or its output file.

#include "engine/interpreter.h"
#include "runs/run_registry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace qel {

class RunConsole;
class WorkerThread;

// The interpreter's settings as the store holds them now: what an
// execution started now would run with.
RunOptions storedRunOptions();

class InterpreterRun final : public KillableRun, public RunHost, public std::enable_shared_from_this<InterpreterRun> {
public:
    struct Links {
        std::shared_ptr<RunConsole> console;  // null: output is dropped
        // Called on the run's thread once it has finished (also after a
        // failure or a load that did not succeed); not after ForceExit.
        std::function<void(const InterpreterRun*)> ended;
        // Hears of the run's passes, reductions and end as well (the run
        // explorer); none by default.  Called on the run's thread.
        std::shared_ptr<RunHost> observer;
    };

    // Lines the console shows after a run that hit the step limit, and after
    // one whose compiled program does not exist.
    static constexpr const char* kStepLimitHint =
        "To let it run longer, raise \"Maximum steps:\" in Build > Settings > Interpreter "
        "(qel --execute takes --max-steps).\n";
    static constexpr const char* kCompileFirstHint =
        "Compile the program first (Build > Compile, F7); Execute runs the compiled .vrk file.\n";

    InterpreterRun(std::string fileName, Links links);
    ~InterpreterRun() override;

    // Enters the application's thread list and starts the thread.  Throws
    // when the thread cannot be created; the run is then not listed.
    void Start(std::size_t stackBytes = CInterpreter::kDefaultStackBytes);

    // The Pause and Stop commands, from the user-interface thread.
    void Suspend() { m_interpreter.pause(); }
    void Resume() { m_interpreter.resume(); }
    // The reduction ends at its next step.
    void RequestStop();
    bool IsStopRequested() const { return m_interpreter.stopWasRequested(); }
    bool IsFinished() const;

    CInterpreter& Interpreter() { return m_interpreter; }

    void ForceExit() override;
    void Silence() override;
    bool WaitEnded(int timeoutMs) override;

    // RunHost
    RunConsole* console() override;
    void failure(Failure kind, std::string_view text) override;
    void runStarted() override;
    void runEnded(RunOutcome how) override;
    bool observesReduction() override;
    void passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override;
    void passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) override;
    void reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph, const engine::Node* abstraction,
                          const engine::Node* argument) override;
    void reductionEnded(const engine::ReductionMark& mark, engine::TermGraph& graph,
                        const engine::Node* result) override;

    void messageBox(std::string_view text, BoxKind kind);

private:
    void ThreadMain();
    void WriteHint();
    // Ends whatever levels of wait cursor and indicator use the run left open.
    void ReleaseLevels();
    void waitCursor(int code);
    void runIndicatorStart();
    void runIndicatorStop();

    Links m_links;
    CInterpreter m_interpreter;
    std::shared_ptr<WorkerThread> m_thread;
    std::atomic<bool> m_silenced{false};
    // This run's own levels of wait cursor and indicator use: an end without
    // a matching begin (a load that failed, a failure's clean-up done twice)
    // must not end another run's.
    std::mutex m_balanceMutex;
    int m_waitCursorLevels = 0;
    int m_indicatorLevels = 0;
};

}  // namespace qel
