// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_indicator_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// Keeps the UI thread's event loop turning while it polls, because queued updates and timer ticks
// arrive only when events are processed. The condition is evaluated once more after the deadline,
// so one that comes true in the last round still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

TEST(RunIndicatorBar, OperationsWaitForSetup) {
    CRunIndicatorBar bar;
    bar.Start();
    EXPECT_EQ(bar.users(), 0);
    EXPECT_FALSE(bar.isAnimationTimerActive());
}

TEST(RunIndicatorBar, TimerRunsOnlyWhileAnimatingAndDrivesTheFrames) {
    CRunIndicatorBar bar;
    bar.Setup();
    EXPECT_EQ(bar.displayedIcon(), 156);
    EXPECT_FALSE(bar.isAnimationTimerActive());

    bar.Start();
    EXPECT_EQ(bar.displayedIcon(), 157);
    EXPECT_TRUE(bar.isAnimationTimerActive());
    bar.hide();  // hiding the bar leaves the animation running
    EXPECT_TRUE(waitUntil([&] { return bar.displayedIcon() == 158; }));
    EXPECT_TRUE(bar.isAnimationTimerActive());

    bar.Pause();
    EXPECT_EQ(bar.displayedIcon(), 165);
    EXPECT_FALSE(bar.isAnimationTimerActive());

    bar.Start();
    // The animation resumes where it stood: 157 and 158 were shown, so 159 is next. No events are
    // processed after the wait above, which keeps another tick from moving the frame on.
    EXPECT_EQ(bar.displayedIcon(), 159);
    bar.Stop();
    EXPECT_EQ(bar.displayedIcon(), 156);
    EXPECT_FALSE(bar.isAnimationTimerActive());
}

TEST(RunIndicatorBar, WorkerThreadsKeepTheBalanceAndNeverTouchTheWidget) {
    CRunIndicatorBar bar;
    bar.Setup();
    std::vector<std::thread> runners;
    for (int t = 0; t < 8; ++t)
        runners.emplace_back([&bar] {
            for (int i = 0; i < 2000; ++i) {
                bar.Start();
                bar.Stop();
            }
        });
    // The UI thread keeps refreshing while the runners hammer the bar.
    for (int i = 0; i < 50; ++i) {
        bar.Sync(false, false);
        QCoreApplication::processEvents();
    }
    // The threads hold a reference to the bar, so they must end before it is destroyed, and the
    // balance is final only after the last Stop.
    for (std::thread& runner : runners)
        runner.join();

    EXPECT_EQ(bar.users(), 0);
    EXPECT_EQ(bar.shownIcon(), 156);
    // Unlike the state read above, the widget catches up only once the UI thread has processed its
    // events.
    EXPECT_TRUE(waitUntil([&] { return bar.displayedIcon() == 156 && !bar.isAnimationTimerActive(); }));

    // A run started on a worker thread reaches the screen through the UI thread.
    std::thread([&bar] { bar.Start(); }).join();
    EXPECT_EQ(bar.shownIcon(), 157);
    // A lower bound, as ticks may already have moved the animation past 157 when the condition is
    // polled.
    EXPECT_TRUE(waitUntil([&] { return bar.displayedIcon() >= 157 && bar.isAnimationTimerActive(); }));
}

}  // namespace
