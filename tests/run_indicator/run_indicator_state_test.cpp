// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_indicator_state.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Runs a script of words on a set-up indicator: start, stop, pause, tick,
// show:N, sync:RP with R and P each 0 or 1.
qel::RunIndicatorState run(const std::string& script) {
    qel::RunIndicatorState s;
    s.Setup();
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        if (word == "start")
            s.Start();
        else if (word == "stop")
            s.Stop();
        else if (word == "pause")
            s.Pause();
        else if (word == "tick")
            s.Tick();
        else if (word.rfind("show:", 0) == 0)
            s.ShowFrame(std::stoi(word.substr(5)));
        else if (word.rfind("sync:", 0) == 0)
            s.Sync(word[5] == '1', word[6] == '1');
        else
            ADD_FAILURE() << "unknown word " << word;
    }
    return s;
}

struct Case {
    const char* script;
    int users;
    bool animating;
    bool pausedIcon;
    bool clock;
    int icon;
    int nextFrame;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << '"' << c.script << '"'; }

class RunIndicatorScript : public testing::TestWithParam<Case> {};

TEST_P(RunIndicatorScript, EndsInExpectedState) {
    const Case& c = GetParam();
    const qel::RunIndicatorState s = run(c.script);
    EXPECT_EQ(s.users(), c.users);
    EXPECT_EQ(s.animating(), c.animating);
    EXPECT_EQ(s.pausedIconShown(), c.pausedIcon);
    EXPECT_EQ(s.clockRunning(), c.clock);
    EXPECT_EQ(s.shownIcon(), c.icon);
    EXPECT_EQ(s.nextFrame(), c.nextFrame);
}

//                      script                      users anim  paused clock icon frame
const Case kOperations[] = {
    {"", 0, false, false, false, 156, 0},
    {"start", 1, true, false, true, 157, 1},
    {"start tick tick", 1, true, false, true, 159, 3},
    {"start tick tick tick tick tick tick tick tick", 1, true, false, true, 157, 1},  // wraps after 164
    {"tick", 0, false, false, false, 156, 0},                                         // resting clock
    // two overlapping runs: the first Stop keeps the animation going
    {"start start stop", 1, true, false, true, 157, 1},
    {"start start stop stop", 0, false, false, false, 156, 0},
    // pause shows the paused icon at once; a second press resumes where it stood
    {"start tick pause", 0, false, true, false, 165, 2},
    {"start tick pause start", 1, true, false, true, 159, 3},
    // Stop while paused: the clock stays at rest, the idle icon returns
    {"start tick pause stop", 0, false, false, false, 156, 0},
    // Stop without Start only lowers the balance; Start still animates
    {"stop", -1, false, false, false, 156, 0},
    {"stop start", 0, true, false, true, 157, 1},
    {"stop start stop", 0, false, false, false, 156, 0},
    // a repeated Start at a low balance does not restart a running clock
    {"stop start start", 1, true, false, true, 157, 1},
    {"pause", -1, false, false, false, 156, 0},
    {"start show:-1", 1, true, false, true, 156, 0},
    {"start show:0", 1, true, false, true, 158, 2},
    {"show:9", 0, false, false, false, 165, 0},
    {"show:0", 0, false, false, false, 156, 0},
};
INSTANTIATE_TEST_SUITE_P(Operations, RunIndicatorScript, testing::ValuesIn(kOperations));

const Case kSync[] = {
    // running and paused
    {"start sync:11", 0, false, true, false, 165, 1},
    {"sync:11", 0, false, true, false, 165, 1},
    // running only
    {"sync:10", 1, true, false, true, 157, 1},
    {"start sync:10", 1, true, false, true, 157, 1},
    {"start tick pause sync:10", 1, true, false, true, 159, 3},
    // paused only
    {"start pause sync:01", 0, false, true, false, 165, 1},
    {"start pause show:-1 sync:01", 0, false, true, false, 165, 0},
    {"start sync:01", 0, false, true, false, 165, 1},
    {"sync:01", 0, false, true, false, 165, 1},
    // neither: a single run stops, a second runner keeps it going one more refresh
    {"start sync:00", 0, false, false, false, 156, 0},
    {"start start sync:00", 1, true, false, true, 157, 1},
    {"start start sync:00 sync:00", 0, false, false, false, 156, 0},
    {"start tick sync:00", 0, false, false, false, 156, 0},
    {"start pause sync:00", 0, false, true, false, 156, 0},
};
INSTANTIATE_TEST_SUITE_P(Sync, RunIndicatorScript, testing::ValuesIn(kSync));

TEST(RunIndicatorState, DoesNothingBeforeSetup) {
    qel::RunIndicatorState s;
    s.Start();
    s.Pause();
    s.Sync(true, false);
    s.Stop();
    EXPECT_EQ(s.users(), 0);
    EXPECT_FALSE(s.animating());
    EXPECT_FALSE(s.clockRunning());
    EXPECT_EQ(s.shownIcon(), 156);
}

}  // namespace
