// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many independent jobs at once, their results taken in order: jobs 0 to
// count-1 run on `workers` threads, and `done` is called on the calling
// thread for each job in the order of their numbers as soon as it and all
// before it have ended.  A job reports its own failures; one that throws
// anyway ends only itself.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace qel {

// One worker for each core the machine has.
unsigned defaultWorkers();

// What each job may take of something there is only so much of (memory):
// jobs run at once only while what they may take together stays within
// `capacity`, and a job that may take more than that runs alone.
struct JobWeights {
    std::function<std::uint64_t(std::size_t)> weight;  // none: every job runs when a worker is free
    std::uint64_t capacity = 0;
};

void runInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& job,
                const std::function<void(std::size_t)>& done, const JobWeights& weights = {});

}  // namespace qel
