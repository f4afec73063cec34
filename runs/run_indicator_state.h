// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run indicator's bookkeeping without any window: the balance of users,
// the animating and paused flags, the next frame, whether the animation clock
// is running, and which icon is shown.  The bar wraps it in a lock and turns
// its state into a picture and a timer; the tests drive it directly.

#include "resources/resource_ids.h"

namespace qel {

class RunIndicatorState {
public:
    // Icon resource numbers.
    static constexpr int kIdleIcon = res::IDI_RUN_IDLE;
    static constexpr int kFirstFrameIcon = res::IDI_RUN_FIRST_FRAME;
    static constexpr int kPausedIcon = res::IDI_RUN_PAUSED;
    static constexpr int kFrameCount = 8;

    // Makes the operations live; before it every operation does nothing.
    void Setup();
    void Start();
    void Stop();
    void Pause();
    void Sync(bool running, bool paused);
    // Nothing runs any more anywhere: the idle picture, the clock at rest and
    // a balance of 0, whatever surplus of Start or Stop calls went before.
    void Rest();
    // Shows an icon: negative n rewinds to the idle icon, 0 while animating
    // shows the next frame, anything else icon IDI_RUN_IDLE + n (9 is IDI_RUN_PAUSED).
    void ShowFrame(int n);
    // One beat of the animation clock (every 500 ms while the clock runs).
    void Tick();

    int users() const { return m_nUsers; }
    bool animating() const { return m_bAnimating; }
    bool pausedIconShown() const { return m_bPausedIcon; }
    int nextFrame() const { return m_nFrame; }
    // True while the animation clock must run; false means it costs nothing.
    bool clockRunning() const { return m_bClockRunning; }
    int shownIcon() const { return m_nShownIcon; }

private:
    void ResumeClock();
    void SuspendClock() { m_bClockRunning = false; }
    void ShowNextFrame();

    bool m_bSetUp = false;
    int m_nUsers = 0;
    bool m_bPausedIcon = false;
    bool m_bAnimating = false;
    int m_nFrame = 0;
    int m_nFrames = kFrameCount;
    bool m_bClockRunning = false;
    int m_nShownIcon = kIdleIcon;
};

}  // namespace qel
