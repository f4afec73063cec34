// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The compiler driver: starts vrk on one source file and copies everything it
// writes into the workspace's console while it runs.  One CPollingThread per
// compiler run; during a build several run at once, all writing into the one
// console.
//
// The runner reacts to its pipe: it sleeps in the system until output
// arrives or the compiler ends, and hands the console whole lines where it
// can (at most 512 bytes at a time, cut after the last line feed, else after
// the last "-" of a growing progress line).  The console is cleared once, when
// the first output arrives, which removes the start message.

#include "runs/compiler_command.h"
#include "runs/run_registry.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qel {

class RunConsole;
class ChildProcess;
class WorkerThread;

// What a compiler run reaches outside itself; called on the runner's thread.
struct CompilerRunLinks {
    std::shared_ptr<RunConsole> console;  // null: the output is dropped
    // Posts the end notice to the editor (WM_COMPILER_DONE); empty: none.
    std::function<void()> compilerDone;
    // The owner's RunEnded, after everything else; empty: none.
    std::function<void()> runEnded;
};

// Whether the end of a run posts the compiler-done notice to the editor: a
// Compile does, the compiles of a Build do not.
enum class EndNotice { ToEditor, None };

struct CompilerJob {
    std::shared_ptr<ChildProcess> process;
    CompilerRunLinks links;
    EndNotice notice = EndNotice::ToEditor;
};

class CPollingThread final : public KillableRun, public std::enable_shared_from_this<CPollingThread> {
public:
    static constexpr std::size_t kChunkBytes = 512;
    static constexpr const char* kStartMessage = "executing compiler... \n";

    void SetJob(CompilerJob job) { m_job = std::move(job); }
    // Enters the application's thread list and starts the runner's thread,
    // one step above normal priority.  Throws when the thread cannot be made.
    void Start();

    void ForceExit() override;
    void Silence() override;
    bool WaitEnded(int timeoutMs) override;

private:
    enum class Shown { Waiting, Showing };

    void ThreadMain();
    bool InitInstance();
    int Run();
    int ExitInstance();
    void PollUntilDrained();
    // Writes one piece of output; false once the run has been silenced.
    bool Show(std::string_view text, Shown& shown);
    bool IsSilenced();

    CompilerJob m_job;
    std::shared_ptr<WorkerThread> m_thread;
    std::mutex m_lock;  // the runner's own lock: silencing against console writes
    bool m_silenced = false;
};

// How many bytes of `pending` go to the console next: the first 512 bytes
// (or fewer), cut after their last line feed, or else after their last "-".
std::size_t nextChunkLength(std::string_view pending);

// Starts the compiler and its runner.  Returns 1 when both run, 0 after the
// failure's message box ("Error opening read pipe", "Error opening write
// pipe", or "Error 4712 (could not start vrk)\n" with the compiler's path and
// command line).
int startCompiler(const CompilerCommand& command, CompilerRunLinks links, EndNotice notice);

}  // namespace qel
