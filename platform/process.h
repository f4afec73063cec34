// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A child process started from an argument list (never through a shell) with
// its standard output and standard error joined in one pipe that we read, and
// its standard input on a pipe that we hold open and never write.
//
// Threads: one thread reads and waits (waitForEvent, readAvailable, hasEnded);
// kill() and wake() may be called from any other thread at any time.  The
// process is reaped exactly once and signalled at most once, so a pid that
// the system has handed on to another process is never touched.

#include <sys/types.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qel {

class ChildProcess final {
public:
    enum class StartFailure { None, OutputPipe, InputPipe, Spawn };
    struct StartResult {
        std::unique_ptr<ChildProcess> process;  // null on failure
        StartFailure failure = StartFailure::None;
        int error = 0;  // errno of the failure
    };
    enum class ReadStatus { Data, Nothing, EndOfOutput };

    // Starts `program` (a path; no search) with `arguments` after the
    // program name, in the current folder and environment.
    static StartResult start(const std::string& program, const std::vector<std::string>& arguments);

    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Blocks until output is waiting, the output pipe is at its end, the
    // process has ended, or wake() was called; at most `timeoutMs`
    // (negative: without limit).  Spurious returns are allowed.
    void waitForEvent(int timeoutMs);
    // Appends whatever output is waiting, without blocking.
    ReadStatus readAvailable(std::string& out);
    // True once the process has ended (reaps it the first time).
    bool hasEnded();
    // The exit code once the process has ended by itself; -1 while it runs
    // and when a signal ended it.
    int exitCode();
    // Ends the process with SIGKILL unless it has ended or was killed
    // before; true when this call sent the signal.
    bool kill();
    // Makes a waitForEvent in progress (or the next one) return.
    void wake();

private:
    ChildProcess() = default;
    void reapIfEnded(bool block);
    void drainWake();

    pid_t m_pid = -1;
    int m_pidFd = -1;  // -1 when the system has no process descriptors
    int m_outputRead = -1;
    int m_inputWrite = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    bool m_outputAtEnd = false;

    std::mutex m_stateMutex;  // guards reaping against signalling
    bool m_reaped = false;
    std::atomic<bool> m_killed{false};
    int m_exitStatus = 0;
};

}  // namespace qel
