// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_registry.h"

#include "platform/process.h"
#include "platform/run_register.h"
#include "runs/app_services.h"

namespace qel::runs {

namespace {
// Passes calls on to the application's register of threads and processes, which is looked up
// afresh each time and may be absent. Removing the last thread also offers the run indicator a
// rest, with a condition that counts the threads again.
RunRegister* applicationRegister() {
    RunServices* services = RunServices::instance();
    return services ? &services->Runs() : nullptr;
}
}  // namespace

void addThread(std::shared_ptr<KillableRun> run) {
    if (RunRegister* runs = applicationRegister())
        runs->AddThread(std::move(run));
}

void removeThread(const KillableRun* run) {
    RunRegister* runs = applicationRegister();
    if (!runs)
        return;
    runs->RemoveThread(run);
    // The indicator's balance can be left over by a workspace whose window
    // has gone while its compiler ran; once nothing runs at all it must show
    // rest.
    if (runs->Threads().empty())
        app::runIndicatorRestIf([] { return threadCount() == 0; });
}

std::shared_ptr<WorkerThread> startListed(const std::shared_ptr<KillableRun>& run, std::function<void()> body,
                                          const WorkerThread::Options& options) {
    // Listed before the thread starts, so that a body that ends at once already finds its entry;
    // listing it afterwards could leave an ended run in the register.
    addThread(run);
    try {
        return WorkerThread::start(std::move(body), options);
    } catch (...) {
        // No thread exists to take the entry out later, so it is undone here before the caller
        // sees the exception.
        removeThread(run.get());
        throw;
    }
}

bool waitEnded(const std::shared_ptr<WorkerThread>& thread, int timeoutMs) {
    // The order matters: the null test guards both calls, and a thread waiting for itself could
    // only run into the timeout.
    return thread && !thread->isCurrentThread() && thread->wait(timeoutMs);
}

void addProcess(std::shared_ptr<ChildProcess> process) {
    if (RunRegister* runs = applicationRegister())
        runs->AddProcess(std::move(process));
}

void removeProcess(const ChildProcess* process) {
    if (RunRegister* runs = applicationRegister())
        runs->RemoveProcess(process);
}

int threadCount() {
    RunRegister* runs = applicationRegister();
    return runs ? static_cast<int>(runs->Threads().size()) : 0;
}

int processCount() {
    RunRegister* runs = applicationRegister();
    return runs ? static_cast<int>(runs->Processes().size()) : 0;
}

}  // namespace qel::runs
