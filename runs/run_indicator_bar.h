// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run indicator: a small toolbar with one icon that is still while nothing
// runs, cycles through eight frames every half second while a compiler or the
// interpreter runs, and shows a paused picture while the interpreter is paused.
//
// Threads: Start, Stop, Pause and Sync may be called from any thread (compiler
// runners and the interpreter call Start and Stop).  They update the counters
// under the bar's lock and leave every widget and timer to the bar's own (UI)
// thread: a call from the UI thread takes effect at once, a call from another
// thread is carried over by a queued call.  Setup, the accessors that name a
// widget and the destructor belong to the UI thread.  Worker threads must not
// call the bar once it is destroyed; the main frame keeps it for the whole run.
//
// Cost: the frames are driven by a timer of the UI thread that runs only while
// the animation does.  When nothing runs there is no timer, no thread and no
// wake-up at all, which is what a suspended animation thread would give, minus
// the thread.

#include "runs/run_indicator.h"
#include "runs/run_indicator_state.h"

#include <QIcon>
#include <QTimer>
#include <QToolBar>

#include <array>
#include <atomic>
#include <mutex>

class QLabel;

class CRunIndicatorBar final : public QToolBar, public CRunIndicator {
    Q_OBJECT
public:
    static constexpr int kFramePeriodMs = 500;
    static constexpr int kIconSize = 24;
    static constexpr int kBarHeight = 32;

    explicit CRunIndicatorBar(QWidget* parent = nullptr);
    ~CRunIndicatorBar() override;

    // Creates the icon control and shows the idle picture.  Called once by
    // the main frame right after creating the bar; until then the operations
    // below do nothing.
    void Setup();

    void Start() override;
    void Stop() override;
    void Pause() override;
    void Sync(bool running, bool paused) override;
    void Rest() override;

    // What the bar shows now, as an icon resource number (IDI_RUN_IDLE, the
    // eight frames from IDI_RUN_FIRST_FRAME, IDI_RUN_PAUSED), and the balance
    // of users; any thread.
    int shownIcon() const;
    int users() const;
    // Whether the frame timer runs; UI thread.
    bool isAnimationTimerActive() const { return m_timer.isActive(); }
    // The icon that is on the screen (lags shownIcon() until queued calls from
    // other threads have arrived); UI thread.
    int displayedIcon() const { return m_nDisplayedIcon; }

private:
    template <typename Change>
    void change(Change&& apply);
    void requestRefresh();
    void refresh();
    void onFrameTimer();

    mutable std::mutex m_mutex;
    qel::RunIndicatorState m_state;  // guarded by m_mutex
    std::atomic<bool> m_bRefreshQueued{false};

    QLabel* m_wndIcon = nullptr;
    QTimer m_timer;
    int m_nDisplayedIcon = -1;
    std::array<QIcon, 10> m_icons;  // IDI_RUN_IDLE to IDI_RUN_PAUSED
};
