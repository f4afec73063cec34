// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/worker_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

namespace qel {

namespace {

std::mutex& reportMutex() {
    // Created on first use, so it is ready even if another source file's static initialiser asks
    // for it.
    static std::mutex mutex;
    return mutex;
}

ThreadFailureReport& failureReport() {
    static ThreadFailureReport report;
    return report;
}

// What the new thread owns: it runs the body once and then ends.  A thread
// with a stack of its own chosen size runs on a ReservedStack; nobody joins
// it while it runs.
struct Launch {
    std::function<void()> body;
    std::shared_ptr<WorkerThread::Shared> shared;
    ThreadPriority priority;
    ReservedStack stack;
};

// Threads that have run their body, with the stacks they ran on: a thread
// cannot give back the stack it stands on, so the next start joins them (they
// have ended, or end at once) and frees their stacks.
struct Finished {
    pthread_t thread;
    ReservedStack stack;
};

std::mutex& finishedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Never destroyed: a thread may still be ending on its stack while the
// program exits.
std::vector<Finished>& finishedThreads() {
    static auto* threads = new std::vector<Finished>;
    return *threads;
}

void joinFinishedThreads() {
    std::vector<Finished> threads;
    {
        std::lock_guard lock(finishedMutex());
        threads.swap(finishedThreads());
    }
    for (Finished& finished : threads)
        pthread_join(finished.thread, nullptr);
}

void reportEscaped(const char* what) noexcept {
    try {
        ThreadFailureReport report;
        {
            // Copies the report under the lock and calls it outside: it may stay busy for long,
            // and a call of setThreadFailureReport would block meanwhile, or deadlock if the
            // report made it itself.
            std::lock_guard lock(reportMutex());
            report = failureReport();
        }
        if (report)
            report(what);
        else
            std::fprintf(stderr, "qel: a worker thread ended with an error: %s\n", what);
    } catch (...) {
        // Nothing is left to report with.
    }
}

// Runs the body; an exception that escapes it is reported here, before the
// thread counts as finished, so that nobody tears down what the report needs
// while it is shown.
ThreadFailure runBody(const std::function<void()>& body) {
    try {
        body();
        return ThreadFailure::None;
    } catch (const std::bad_alloc&) {
        reportEscaped("out of memory");
        return ThreadFailure::OutOfMemory;
    } catch (const std::exception& error) {
        reportEscaped(error.what());
        return ThreadFailure::Exception;
    } catch (...) {
        reportEscaped("unknown exception");
        return ThreadFailure::Exception;
    }
}

void lowerOwnPriority() {
    const auto self = static_cast<id_t>(gettid());
    // getpriority may return -1 as a genuine nice value, so only errno, cleared beforehand, tells
    // an error. On Linux the thread id confines the change to this thread; if raising the value
    // fails, the thread runs on unchanged.
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        setpriority(PRIO_PROCESS, self, nice + 1);
}

void* threadMain(void* argument) {
    std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
    const std::shared_ptr<WorkerThread::Shared> shared = launch->shared;
    {
        std::lock_guard lock(shared->mutex);
        shared->id = std::this_thread::get_id();
    }
    if (launch->priority == ThreadPriority::BelowNormal)
        lowerOwnPriority();
    const ThreadFailure failure = runBody(launch->body);
    if (launch->stack.valid()) {
        // What deep recursion took of the stack goes back at once; the stack
        // itself when the thread is joined.
        const char frame = 0;
        launch->stack.releaseBelow(&frame);
        std::lock_guard lock(finishedMutex());
        finishedThreads().push_back({pthread_self(), std::move(launch->stack)});
    }
    launch.reset();  // releases what the body captured before anyone waits on us
    {
        std::lock_guard lock(shared->mutex);
        shared->failure = failure;
        shared->finished = true;
    }
    shared->finishedChanged.notify_all();
    return nullptr;
}

// Attributes of a thread on `stack` (none: the system's default stack, and
// the thread detached); not valid when the system refuses them.
class ThreadAttributes final {
public:
    explicit ThreadAttributes(const ReservedStack* stack) {
        m_valid = pthread_attr_init(&m_attributes) == 0;
        if (!m_valid)
            return;
        m_valid =
            stack ? stack->use(m_attributes) : pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_DETACHED) == 0;
    }
    ~ThreadAttributes() { pthread_attr_destroy(&m_attributes); }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    bool valid() const { return m_valid; }
    const pthread_attr_t* get() const { return &m_attributes; }

private:
    pthread_attr_t m_attributes{};
    bool m_valid = false;
};

}  // namespace

std::shared_ptr<WorkerThread> WorkerThread::start(std::function<void()> body, const Options& options) {
    joinFinishedThreads();
    auto shared = std::make_shared<Shared>();
    auto launch = std::make_unique<Launch>(Launch{std::move(body), shared, options.priority, {}});
    if (options.stackBytes != 0) {
        launch->stack = ReservedStack(options.stackBytes);
        for (std::size_t bytes = options.stackBytes / 2;
             !launch->stack.valid() && bytes >= options.smallestStackBytes && options.smallestStackBytes != 0;
             bytes /= 2)
            launch->stack = ReservedStack(bytes);
    }
    const ThreadAttributes attributes(options.stackBytes != 0 ? &launch->stack : nullptr);
    pthread_t thread{};
    if (!attributes.valid() || pthread_create(&thread, attributes.get(), threadMain, launch.get()) != 0)
        throw std::runtime_error("the worker thread could not be created");
    launch.release();  // the thread owns it now
    return std::make_shared<WorkerThread>(std::move(shared));
}

bool WorkerThread::wait(int timeoutMs) const {
    std::unique_lock lock(m_shared->mutex);
    auto finished = [this] { return m_shared->finished; };
    // A negative timeout waits without limit, so the thread must not wait for itself this way.
    // With 0 the call merely polls. The predicate covers spurious wake-ups and a thread that
    // finished before the wait began.
    if (timeoutMs < 0) {
        m_shared->finishedChanged.wait(lock, finished);
        return true;
    }
    return m_shared->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), finished);
}

bool WorkerThread::isFinished() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->finished;
}

void setThreadFailureReport(ThreadFailureReport report) {
    std::lock_guard lock(reportMutex());
    failureReport() = std::move(report);
}

ThreadFailure WorkerThread::failure() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->failure;
}

bool WorkerThread::isCurrentThread() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->id == std::this_thread::get_id();
}

std::size_t currentThreadStackBytes() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* lowest = nullptr;
    std::size_t bytes = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &bytes) != 0 || !lowest)
        bytes = 0;
    pthread_attr_destroy(&attributes);
    return bytes;
}

}  // namespace qel
