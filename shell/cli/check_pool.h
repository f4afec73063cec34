// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Many independent jobs at once, their results taken in order: jobs 0 to
// count-1 run on `workers` threads, and `done` is called on the calling
// thread for each job in the order of their numbers as soon as it and all
// before it have ended.  A job reports its own failures; one that throws
// anyway ends only itself.

#include <cstddef>
#include <functional>

namespace qel {

// One worker for each core the machine has.
unsigned defaultWorkers();

void runInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& job,
                const std::function<void(std::size_t)>& done);

}  // namespace qel
