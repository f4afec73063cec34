// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/check_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qel {

// Runs numbered jobs on threads that take the next number from a shared counter, while the calling
// thread waits for them in turn and reports their ends in order. Before a job starts, its worker
// waits in Weighing until the job's weight fits beside those running, and it gives the weight back
// when the job ends or throws. A finished flag for each job, guarded by one mutex, carries the
// news from the workers to the caller.
unsigned defaultWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

namespace {

// What the jobs that run now may take together.
class Weighing {
public:
    explicit Weighing(const JobWeights& weights) : m_weights(weights) {}

    // Waits until job `i` fits beside those that run, then counts it in.
    std::uint64_t enter(std::size_t i) {
        if (!m_weights.weight)
            return 0;
        const std::uint64_t weight = m_weights.weight(i);
        std::unique_lock lock(m_mutex);
        m_left.wait(lock, [&] {
            // With nothing running a job enters whatever it weighs, so one above the capacity
            // cannot wait forever. While it runs, m_taken exceeds the capacity, and the first
            // comparison keeps the subtraction from wrapping. With capacity 100 and 60 taken, a
            // job of 40 enters and one of 41 waits.
            return m_running == 0 || (m_taken <= m_weights.capacity && weight <= m_weights.capacity - m_taken);
        });
        m_taken += weight;
        ++m_running;
        return weight;
    }
    void leave(std::uint64_t weight) {
        if (!m_weights.weight)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_taken -= weight;
            --m_running;
        }
        // Wakes all waiters, since their weights differ and the one woken alone might not fit.
        m_left.notify_all();
    }

private:
    const JobWeights& m_weights;
    std::mutex m_mutex;
    std::condition_variable m_left;
    std::uint64_t m_taken = 0;
    std::size_t m_running = 0;
};

}  // namespace

void runInOrder(std::size_t count, unsigned workers, const std::function<void(std::size_t)>& job,
                const std::function<void(std::size_t)>& done, const JobWeights& weights) {
    std::atomic<std::size_t> next{0};
    std::vector<char> finished(count, 0);
    std::mutex mutex;
    std::condition_variable changed;
    Weighing weighing(weights);
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            const std::uint64_t weight = weighing.enter(i);
            try {
                job(i);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "qel: a check ended with an error: %s\n", error.what());
            } catch (...) {
                std::fputs("qel: a check ended with an error\n", stderr);
            }
            weighing.leave(weight);
            {
                std::lock_guard lock(mutex);
                finished[i] = 1;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < std::min<std::size_t>(std::max(workers, 1u), count); ++w) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    // Without a thread the caller runs all jobs itself before the first call of `done`.
    if (threads.empty())
        work();
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return finished[i] != 0; });
        // Unlocked so that workers can mark their jobs while `done` runs.
        lock.unlock();
        done(i);
    }
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace qel
