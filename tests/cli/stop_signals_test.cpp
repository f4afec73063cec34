// SPDX-License-Identifier: GPL-3.0-or-later
// The signals of a command-line run that end the program at once: each case
// runs in a child process of its own, which the signal must end.

#include "shell/cli/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>


namespace qel {
namespace {

// Sends `signal` to this process and returns once the signals' thread has
// taken it (it is no longer pending).
void sendAndWaitUntilTaken(int signal) {
    ::kill(::getpid(), signal);
    sigset_t pending;
    do {
        sigpending(&pending);
    } while (sigismember(&pending, signal));
}

class StopSignalsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A command that has nothing to stop (the checks of --check) ends at once on
// a stop signal, also on one taken a moment before it said so.
TEST_F(StopSignalsDeathTest, AStopJustBeforeEndingAtOnceIsNotLost) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                StopSignals signals;
                sendAndWaitUntilTaken(signal);
                signals.setEndsAtOnce(true);
                // The signals' thread may still be on its way to the lock:
                // it ends the program then.  A stop that was lost ends it
                // by the alarm instead, a minute later.
                ::alarm(60);
                for (;;)
                    ::pause();
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// At the prompt SIGTERM and SIGHUP end the session, though nothing ends at
// once (Ctrl+C only stops a term).
TEST_F(StopSignalsDeathTest, OnlyAnInterruptStopsAtThePrompt) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                StopSignals signals(StopSignals::Stops::OnInterruptOnly);
                sendAndWaitUntilTaken(signal);
                for (;;)
                    ::pause();
            },
            ::testing::KilledBySignal(signal), "");
    }
}

}  // namespace
}  // namespace qel
