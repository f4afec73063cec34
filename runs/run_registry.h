// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the build tools enter their worker threads and compiler processes into
// the application's register of what runs.  Without an application object
// nothing is listed and the counts are 0.

#include "platform/killable_run.h"
#include "platform/worker_thread.h"

#include <functional>
#include <memory>

namespace qel {

class ChildProcess;

namespace runs {

// Entered into the application's list of running threads (newest first);
// left by removeThread or by the exit prompt's killing.
void addThread(std::shared_ptr<KillableRun> run);
void removeThread(const KillableRun* run);
// Enters `run` into the list and starts `body` on a thread of its own.
// Throws, leaving the run unlisted, when the thread cannot be created.
std::shared_ptr<WorkerThread> startListed(const std::shared_ptr<KillableRun>& run, std::function<void()> body,
                                          const WorkerThread::Options& options);
// Waits at most `timeoutMs` for such a thread to end; false when it has not,
// and at once on that thread itself or without a thread.
bool waitEnded(const std::shared_ptr<WorkerThread>& thread, int timeoutMs);
void addProcess(std::shared_ptr<ChildProcess> process);
void removeProcess(const ChildProcess* process);

int threadCount();
int processCount();

}  // namespace runs
}  // namespace qel
