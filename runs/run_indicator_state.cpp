// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_indicator_state.h"

namespace qel {

// Keeps a balance of users and derives from it which icon is shown and whether the clock runs.
// Start adds a user, Stop and Pause each take one away, and a Stop that brings the balance to zero
// returns to the idle picture. Tick moves the frames on, and Sync translates a workspace's two
// flags into these same operations.
void RunIndicatorState::Setup() {
    m_bSetUp = true;
    m_bClockRunning = false;
    m_nShownIcon = kIdleIcon;
}

void RunIndicatorState::ShowNextFrame() {
    // The counter is left one past the frame shown, so after frame 7 it is 8 and wraps to 0 here.
    m_nFrame %= m_nFrames;
    m_nShownIcon = kFirstFrameIcon + m_nFrame;
    ++m_nFrame;
}

// A clock that starts shows its first frame at once, as a woken animation
// loop would; starting a running clock changes nothing.
void RunIndicatorState::ResumeClock() {
    if (m_bClockRunning)
        return;
    m_bClockRunning = true;
    Tick();
}

void RunIndicatorState::Tick() {
    if (!m_bClockRunning)
        return;
    if (m_bAnimating) {
        ShowNextFrame();
        return;
    }
    // Nothing to animate: show the idle picture and let the clock rest
    // instead of spinning.
    m_nFrame = 0;
    m_nShownIcon = kIdleIcon;
    m_bClockRunning = false;
}

void RunIndicatorState::ShowFrame(int n) {
    if (n < 0) {
        m_nFrame = 0;
        m_nShownIcon = kIdleIcon;
    } else if (m_bAnimating && n == 0) {
        ShowNextFrame();
    } else {
        m_nShownIcon = kIdleIcon + n;
    }
}

void RunIndicatorState::Start() {
    if (!m_bSetUp)
        return;
    ++m_nUsers;
    // After a pause m_bAnimating is false, so Start resumes whatever the balance is, from the
    // frame where the pause came.
    if (!m_bAnimating || m_nUsers <= 1) {
        m_bAnimating = true;
        m_bPausedIcon = false;
        ResumeClock();
    }
}

void RunIndicatorState::Stop() {
    if (!m_bSetUp)
        return;
    --m_nUsers;
    // With two users the first Stop leaves 1 and the animation goes on; the second reaches 0 and
    // ends it.
    if ((!m_bAnimating && !m_bPausedIcon) || m_nUsers > 0)
        return;
    m_nUsers = 0;
    m_bAnimating = false;
    SuspendClock();  // already at rest after a pause
    m_bPausedIcon = false;
    m_nFrame = 0;
    m_nShownIcon = kIdleIcon;
}

void RunIndicatorState::Pause() {
    if (!m_bSetUp)
        return;
    --m_nUsers;
    if (m_bAnimating) {
        m_bAnimating = false;
        m_bPausedIcon = true;
        SuspendClock();
        ShowFrame(kPausedIcon - kIdleIcon);
    }
}

void RunIndicatorState::Rest() {
    if (!m_bSetUp)
        return;
    m_nUsers = 0;
    m_bAnimating = false;
    m_bPausedIcon = false;
    SuspendClock();
    m_nFrame = 0;
    m_nShownIcon = kIdleIcon;
}

void RunIndicatorState::Sync(bool running, bool paused) {
    if (!m_bSetUp)
        return;
    if (running && paused) {
        // Pause takes a user away, so one is added first: from rest the balance goes 0, 1, 0.
        if (!m_bAnimating)
            Start();
        Pause();
    } else if (running) {
        if (!m_bAnimating)
            Start();
    } else if (paused) {
        // Already paused: another Pause would lower the balance again, so only the picture is set.
        if (m_bPausedIcon) {
            ShowFrame(kPausedIcon - kIdleIcon);
        } else {
            if (!m_bAnimating)
                Start();
            Pause();
        }
    } else if (m_bAnimating) {
        Stop();
    } else {
        ShowFrame(-1);
    }
}

}  // namespace qel
