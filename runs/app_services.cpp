// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/app_services.h"

#include "platform/ui_thread.h"
#include "runs/run_indicator.h"

#include <atomic>

namespace qel {

namespace {
// Keeps a process-wide pointer to the live RunServices object, set by its constructor and cleared
// by its destructor, and routes the free functions in app through it. waitCursor calls the object
// directly on the caller's thread; the indicator functions pass a small closure to onUiThread
// instead. With no object registered, the calls do nothing.
std::atomic<RunServices*> s_services{nullptr};
}  // namespace

RunServices::RunServices() { s_services.store(this); }

RunServices::~RunServices() {
    RunServices* self = this;
    // Clears the pointer only while it still names this object, so a newer instance stays
    // registered when an older one is destroyed.
    s_services.compare_exchange_strong(self, nullptr);
}

RunServices* RunServices::instance() { return s_services.load(); }

namespace app {

void waitCursor(int code) {
    if (RunServices* services = RunServices::instance())
        services->DoWaitCursor(code);
}

namespace {
template <class Call>
void withIndicator(Call call) {
    // Services and indicator are looked up inside the closure, because either may have gone by the
    // time it runs. The call is captured by copy so that it does not depend on this stack frame.
    onUiThread([call] {
        if (RunServices* services = RunServices::instance())
            if (CRunIndicator* bar = services->RunIndicator())
                call(*bar);
    });
}
}  // namespace

void runIndicatorStart() {
    withIndicator([](CRunIndicator& bar) { bar.Start(); });
}
void runIndicatorStop() {
    withIndicator([](CRunIndicator& bar) { bar.Stop(); });
}
void runIndicatorPause() {
    withIndicator([](CRunIndicator& bar) { bar.Pause(); });
}
void runIndicatorSync(bool running, bool paused) {
    withIndicator([running, paused](CRunIndicator& bar) { bar.Sync(running, paused); });
}

void runIndicatorRestIf(std::function<bool()> nothingRuns) {
    withIndicator([nothingRuns = std::move(nothingRuns)](CRunIndicator& bar) {
        // Asked at the last moment, so a run that began after the request keeps its moving
        // indicator. An empty function would throw here.
        if (nothingRuns())
            bar.Rest();
    });
}

}  // namespace app
}  // namespace qel
