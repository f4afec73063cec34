// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The register of what runs: the worker threads and the compiler processes
// the program has started, newest first.  The exit prompt counts them and
// may end them.  Any thread may change the register at any time.

#include <memory>
#include <mutex>
#include <vector>

namespace qel {

class ChildProcess;
class KillableRun;

class RunRegister final {
public:
    RunRegister() = default;
    RunRegister(const RunRegister&) = delete;
    RunRegister& operator=(const RunRegister&) = delete;

    // A listed entry is owned here, so that the exit prompt's killing reaches
    // a live object; an entry that has left the list is never used again (a
    // killed process in particular is neither signalled nor waited on a
    // second time).  Removing an entry that is not listed changes nothing;
    // all return true.
    bool AddThread(std::shared_ptr<KillableRun> thread);
    bool RemoveThread(const KillableRun* thread);
    bool AddProcess(std::shared_ptr<ChildProcess> process);
    bool RemoveProcess(const ChildProcess* process);
    std::vector<std::shared_ptr<KillableRun>> Threads() const;
    std::vector<std::shared_ptr<ChildProcess>> Processes() const;

    // The exit prompt's Yes: every listed thread, newest first, leaves the
    // list and is ended (ForceExit), then every listed process leaves the
    // list and is killed.
    void KillAll();
    // For the end of the program when the user chose not to kill what runs:
    // every listed thread is silenced (an interpreter is also asked to stop)
    // and what ends within a moment is waited for, so that nothing writes
    // into an application that is being taken apart.  Processes are left
    // running.
    void EndAllForExit();

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<KillableRun>> m_threads;
    std::vector<std::shared_ptr<ChildProcess>> m_processes;
};

}  // namespace qel
