// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/run_register.h"

#include "platform/killable_run.h"
#include "platform/process.h"

#include <algorithm>

namespace qel {
namespace {

// Takes the first entry for `address` out of the list; the entry is returned
// so that its object is released outside the lock.
template <class T>
std::shared_ptr<T> takeFirst(std::vector<std::shared_ptr<T>>& list, const T* address) {
    auto it = std::find_if(list.begin(), list.end(), [address](const auto& entry) { return entry.get() == address; });
    if (it == list.end())
        return nullptr;
    std::shared_ptr<T> found = std::move(*it);
    list.erase(it);
    return found;
}

constexpr int kExitWaitMs = 1000;

}  // namespace

bool RunRegister::AddThread(std::shared_ptr<KillableRun> thread) {
    std::lock_guard guard(m_lock);
    m_threads.insert(m_threads.begin(), std::move(thread));
    return true;
}

bool RunRegister::RemoveThread(const KillableRun* thread) {
    std::shared_ptr<KillableRun> gone;
    std::lock_guard guard(m_lock);
    gone = takeFirst(m_threads, thread);
    return true;
}

bool RunRegister::AddProcess(std::shared_ptr<ChildProcess> process) {
    std::lock_guard guard(m_lock);
    m_processes.insert(m_processes.begin(), std::move(process));
    return true;
}

bool RunRegister::RemoveProcess(const ChildProcess* process) {
    std::shared_ptr<ChildProcess> gone;
    std::lock_guard guard(m_lock);
    gone = takeFirst(m_processes, process);
    return true;
}

std::vector<std::shared_ptr<KillableRun>> RunRegister::Threads() const {
    std::lock_guard guard(m_lock);
    return m_threads;
}

std::vector<std::shared_ptr<ChildProcess>> RunRegister::Processes() const {
    std::lock_guard guard(m_lock);
    return m_processes;
}

void RunRegister::KillAll() {
    // Snapshots: an ended thread removes itself from the list while we walk,
    // and it must find itself gone already.
    for (const auto& thread : Threads()) {
        RemoveThread(thread.get());
        thread->ForceExit();
    }
    for (const auto& process : Processes()) {
        RemoveProcess(process.get());
        process->kill();
    }
}

void RunRegister::EndAllForExit() {
    const auto threads = Threads();
    for (const auto& thread : threads)
        thread->Silence();
    for (const auto& thread : threads)
        thread->WaitEnded(kExitWaitMs);
}

}  // namespace qel
