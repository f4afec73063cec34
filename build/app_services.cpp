/*
 * Passes wait-cursor and run-indicator requests on to the application object. Indicator calls go
 * through withIndicator to the UI thread, where the application and its bar are looked up; a
 * request is dropped when either is missing.
 */
#include "build/app_services.h"

#include "build/run_indicator_bar.h"
#include "platform/win_app.h"

namespace qel::app {

void waitCursor(int code) {
    if (CWinApp* application = CWinApp::instance())
        application->DoWaitCursor(code);
}

namespace {
template <class Call>
void withIndicator(Call call) {
    onUiThread([call] {
        if (CWinApp* application = CWinApp::instance())
            if (CRunIndicatorBar* bar = application->m_pRunIndicator)
                call(*bar);
    });
}
}  // namespace

void runIndicatorStart() { withIndicator([](CRunIndicatorBar& bar) { bar.Start(); }); }
void runIndicatorStop() { withIndicator([](CRunIndicatorBar& bar) { bar.Stop(); }); }
void runIndicatorPause() { withIndicator([](CRunIndicatorBar& bar) { bar.Pause(); }); }

void runIndicatorRestIf(std::function<bool()> nothingRuns) {
    // The test runs inside the UI-thread call, so it sees the state at that moment, not at the
    // request.
    withIndicator([nothingRuns = std::move(nothingRuns)](CRunIndicatorBar& bar) {
        if (nothingRuns())
            bar.Rest();
    });
}

}  // namespace qel::app
