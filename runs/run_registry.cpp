#include "runs/run_registry.h"

#include "platform/process.h"
#include "platform/win_app.h"
#include "runs/app_services.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace qel::runs {

namespace {

struct Register {
    std::mutex mutex;
    std::vector<std::shared_ptr<KillableRun>> threads;
    std::vector<std::shared_ptr<ChildProcess>> processes;
};

// Never destroyed: a worker thread may still leave the register while the
// program's static objects are being destroyed.
Register& theRegister() {
    static auto* instance = new Register();
    return *instance;
}

template <class T>
std::shared_ptr<T> take(std::vector<std::shared_ptr<T>>& list, const void* address) {
    auto it = std::find_if(list.begin(), list.end(), [address](const auto& p) { return p.get() == address; });
    if (it == list.end())
        return nullptr;
    std::shared_ptr<T> found = std::move(*it);
    list.erase(it);
    return found;
}

void killThread(void* address) {
    std::shared_ptr<KillableRun> run;
    {
        std::lock_guard lock(theRegister().mutex);
        run = take(theRegister().threads, address);
    }
    if (run)
        run->ForceExit();
}

void killProcess(void* address) {
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(theRegister().mutex);
        process = take(theRegister().processes, address);
    }
    if (process)
        process->kill();
}

// The killers belong to whoever starts threads and processes: that is us.
void installKillers(CWinApp* application) {
    application->SetThreadKiller(&killThread);
    application->SetProcessKiller(&killProcess);
}

CWinApp* application() {
    CWinApp* app = CWinApp::instance();
    if (app)
        installKillers(app);
    return app;
}

}  // namespace

void addThread(std::shared_ptr<KillableRun> run) {
    KillableRun* address = run.get();
    {
        std::lock_guard lock(theRegister().mutex);
        theRegister().threads.insert(theRegister().threads.begin(), std::move(run));
    }
    if (CWinApp* app = application())
        app->AddThread(address);
}

void removeThread(const KillableRun* run) {
    std::shared_ptr<KillableRun> gone;
    bool noneLeft = false;
    {
        std::lock_guard lock(theRegister().mutex);
        gone = take(theRegister().threads, run);
        noneLeft = gone && theRegister().threads.empty();
    }
    if (CWinApp* app = CWinApp::instance())
        app->RemoveThread(const_cast<KillableRun*>(run));
    // The indicator's balance can be left over by refreshes of a workspace
    // whose window has gone while its compiler ran; once nothing runs at all
    // it must show rest.
    if (noneLeft)
        app::runIndicatorRestIf([] { return threadCount() == 0; });
}

void addProcess(std::shared_ptr<ChildProcess> process) {
    ChildProcess* address = process.get();
    {
        std::lock_guard lock(theRegister().mutex);
        theRegister().processes.insert(theRegister().processes.begin(), std::move(process));
    }
    if (CWinApp* app = application())
        app->AddProcess(address);
}

void removeProcess(const ChildProcess* process) {
    std::shared_ptr<ChildProcess> gone;
    {
        std::lock_guard lock(theRegister().mutex);
        gone = take(theRegister().processes, process);
    }
    if (CWinApp* app = CWinApp::instance())
        app->RemoveProcess(const_cast<ChildProcess*>(process));
}

int threadCount() {
    std::lock_guard lock(theRegister().mutex);
    return static_cast<int>(theRegister().threads.size());
}

int processCount() {
    std::lock_guard lock(theRegister().mutex);
    return static_cast<int>(theRegister().processes.size());
}

void endAllForExit() {
    std::vector<std::shared_ptr<KillableRun>> threads;
    {
        std::lock_guard lock(theRegister().mutex);
        threads = theRegister().threads;
    }
    for (const auto& run : threads)
        run->Silence();
    for (const auto& run : threads)
        run->WaitEnded(1000);
}

}  // namespace qel::runs
