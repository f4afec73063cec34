// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the build tools enter their worker threads and compiler processes into
// the application's register of what runs.  Without an application object
// nothing is listed and the counts are 0.

#include "platform/killable_run.h"

#include <memory>

namespace qel {

class ChildProcess;

namespace runs {

// Entered into the application's list of running threads (newest first);
// left by removeThread or by the exit prompt's killing.
void addThread(std::shared_ptr<KillableRun> run);
void removeThread(const KillableRun* run);
void addProcess(std::shared_ptr<ChildProcess> process);
void removeProcess(const ChildProcess* process);

int threadCount();
int processCount();

}  // namespace runs
}  // namespace qel
