// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A worker thread with a chosen stack size and priority that runs one body
// and then ends.  The handle may be dropped at any time: the thread is
// detached and keeps what it needs until it has finished.
//
// Priorities: Linux gives ordinary threads no priority levels, so a thread
// "below normal" raises its own nice value by one, which is what an
// unprivileged thread can do; "above normal" cannot be granted and runs at
// the normal level.
//
// A body reports its own failures.  An exception that escapes it anyway ends
// the thread, not the program: the thread then ends with a failure its owner
// can read, and the exception's text is reported (see setThreadFailureReport).

#include "core/thread_stack.h"

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace qel {

enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

// How a body ended: it returned, or an exception escaped it.
enum class ThreadFailure { None, Exception, OutOfMemory };

class WorkerThread final {
public:
    struct Options {
        // 0: the system's default; else a stack of reserved address space
        // (see ReservedStack), taken as the thread touches it.
        std::size_t stackBytes = 0;
        ThreadPriority priority = ThreadPriority::Normal;
        // When the system cannot reserve stackBytes: the largest stack it
        // can, halving down to this size (0: none smaller).
        std::size_t smallestStackBytes = 0;
    };

    // Starts `body` on a new thread at once.  Throws std::runtime_error when
    // the thread cannot be created (the body then never runs).
    static std::shared_ptr<WorkerThread> start(std::function<void()> body, const Options& options);

    // Waits at most `timeoutMs` (negative: without limit) for the body to
    // return; true when it has.  Must not be called from the thread itself.
    bool wait(int timeoutMs = -1) const;
    bool isFinished() const;
    // How the body ended; None while it runs.
    ThreadFailure failure() const;
    // True on the thread itself.
    bool isCurrentThread() const;

    // Used by the thread itself; public only for the implementation.
    struct Shared;
    explicit WorkerThread(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

private:
    std::shared_ptr<Shared> m_shared;
};

struct WorkerThread::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable finishedChanged;
    bool finished = false;
    ThreadFailure failure = ThreadFailure::None;
    std::thread::id id;
};

// Where the text of an exception that escaped a body goes: to standard error
// ("qel: a worker thread ended with an error: ..."), unless a program with
// windows has routed it to its message boxes.  An empty function restores
// standard error.
using ThreadFailureReport = std::function<void(const char* what)>;
void setThreadFailureReport(ThreadFailureReport report);

// Stack size of the calling thread in bytes, 0 when it cannot be told.
std::size_t currentThreadStackBytes();

}  // namespace qel
