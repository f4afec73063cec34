// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the build tools reach of the application object: its register of what
// runs, the shared wait cursor and the run indicator.  The application object
// provides them; without one (the tools' own tests) nothing is listed, no
// cursor changes and no indicator moves.
//
// The indicator calls below may come from any thread: each is carried to the
// user-interface thread and done there if the application and its indicator
// still exist, so a worker never touches a bar or window that the
// user-interface thread may be destroying.

#include <functional>

class CRunIndicator;

namespace qel {

class RunRegister;

class RunServices {
public:
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;

    virtual RunRegister& Runs() = 0;
    // 1 begins one level of wait cursor, -1 ends one, any other code is
    // ignored; any thread.
    virtual void DoWaitCursor(int code) = 0;
    // The main window's run indicator, or nullptr while there is none; read
    // on the user-interface thread.
    virtual CRunIndicator* RunIndicator() = 0;

    // The application's services, or nullptr when no application object exists.
    static RunServices* instance();

protected:
    RunServices();
    virtual ~RunServices();
};

namespace app {

// 1 begins one level of wait cursor, -1 ends one.
void waitCursor(int code);
void runIndicatorStart();
void runIndicatorStop();
void runIndicatorPause();
// Brings the indicator in line with a workspace's run state.
void runIndicatorSync(bool running, bool paused);
// Puts the indicator at rest, on the user-interface thread, if `nothingRuns`
// still holds there.
void runIndicatorRestIf(std::function<bool()> nothingRuns);

}  // namespace app
}  // namespace qel
