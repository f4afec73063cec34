// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's run indicator as the code that starts and ends runs sees
// it.  The main frame creates the indicator and installs it on the
// application object; every call may come from any thread.

class CRunIndicator {
public:
    virtual ~CRunIndicator() = default;
    virtual void Start() = 0;                          // a run begins or continues
    virtual void Stop() = 0;                           // a run has ended
    virtual void Pause() = 0;                          // a run is paused
    virtual void Sync(bool running, bool paused) = 0;  // follow a workspace's run state
    virtual void Rest() = 0;                           // no run is left anywhere
};
