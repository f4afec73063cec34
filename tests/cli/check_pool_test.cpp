// SPDX-License-Identifier: GPL-3.0-or-later
// Checks run at once only while the memory they may take fits: jobs that fit
// together overlap, jobs that do not never do, and one heavier than all of
// it runs alone; every job runs and the results come in order.

#include "shell/cli/check_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace qel {
namespace {

// What the jobs that run take together, and the most they ever took.
struct Meter {
    std::mutex mutex;
    std::uint64_t taken = 0;
    std::uint64_t most = 0;
    int running = 0;
    int mostRunning = 0;

    void enter(std::uint64_t weight) {
        std::lock_guard lock(mutex);
        taken += weight;
        most = std::max(most, taken);
        mostRunning = std::max(mostRunning, ++running);
    }
    void leave(std::uint64_t weight) {
        std::lock_guard lock(mutex);
        taken -= weight;
        --running;
    }
};

TEST(CheckPool, JobsThatDoNotFitTogetherNeverOverlap) {
    // Six of ten each: never two at once, whatever the workers; the heavy
    // one alone.
    std::vector<std::uint64_t> weights(40, 6);
    weights[17] = 50;
    Meter meter;
    std::atomic<int> heavyBeside{0};
    std::vector<std::size_t> order;
    runInOrder(
        weights.size(), 8,
        [&](std::size_t i) {
            meter.enter(weights[i]);
            if (weights[i] == 50) {
                std::lock_guard lock(meter.mutex);
                heavyBeside = meter.running - 1;
            }
            volatile std::uint64_t work = 0;
            for (int k = 0; k < 200000; ++k)
                work = work + static_cast<std::uint64_t>(k);
            meter.leave(weights[i]);
        },
        [&](std::size_t i) { order.push_back(i); }, {[&](std::size_t i) { return weights[i]; }, 10});
    EXPECT_EQ(meter.mostRunning, 1);
    EXPECT_EQ(heavyBeside, 0);
    ASSERT_EQ(order.size(), weights.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST(CheckPool, JobsThatFitTogetherRunAtOnce) {
    // Job 0 ends only once job 1 has started: both fit in ten.
    std::mutex mutex;
    std::condition_variable changed;
    bool secondStarted = false;
    runInOrder(
        2, 2,
        [&](std::size_t i) {
            std::unique_lock lock(mutex);
            if (i == 1) {
                secondStarted = true;
                changed.notify_all();
            } else {
                changed.wait(lock, [&] { return secondStarted; });
            }
        },
        [](std::size_t) {}, {[](std::size_t) { return 4u; }, 10});
    EXPECT_TRUE(secondStarted);
}

}  // namespace
}  // namespace qel
