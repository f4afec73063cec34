// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_registry.h"

#include "platform/process.h"
#include "platform/win_app.h"
#include "runs/app_services.h"

namespace qel::runs {

void addThread(std::shared_ptr<KillableRun> run) {
    if (CWinApp* app = CWinApp::instance())
        app->AddThread(std::move(run));
}

void removeThread(const KillableRun* run) {
    CWinApp* app = CWinApp::instance();
    if (!app)
        return;
    app->RemoveThread(run);
    // The indicator's balance can be left over by refreshes of a workspace
    // whose window has gone while its compiler ran; once nothing runs at all
    // it must show rest.
    if (app->Threads().empty())
        app::runIndicatorRestIf([] { return threadCount() == 0; });
}

void addProcess(std::shared_ptr<ChildProcess> process) {
    if (CWinApp* app = CWinApp::instance())
        app->AddProcess(std::move(process));
}

void removeProcess(const ChildProcess* process) {
    if (CWinApp* app = CWinApp::instance())
        app->RemoveProcess(process);
}

int threadCount() {
    CWinApp* app = CWinApp::instance();
    return app ? static_cast<int>(app->Threads().size()) : 0;
}

int processCount() {
    CWinApp* app = CWinApp::instance();
    return app ? static_cast<int>(app->Processes().size()) : 0;
}

}  // namespace qel::runs
