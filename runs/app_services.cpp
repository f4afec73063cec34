// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/app_services.h"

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
            if (CRunIndicator* bar = application->m_pRunIndicator)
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

void runIndicatorRestIf(std::function<bool()> nothingRuns) {
    withIndicator([nothingRuns = std::move(nothingRuns)](CRunIndicator& bar) {
        if (nothingRuns())
            bar.Rest();
    });
}

}  // namespace qel::app
