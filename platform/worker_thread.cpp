// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/worker_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

namespace qel {

namespace {

std::mutex& reportMutex() {
    static std::mutex mutex;
    return mutex;
}

ThreadFailureReport& failureReport() {
    static ThreadFailureReport report;
    return report;
}

// What the new thread owns: it runs the body once and then ends, detached,
// so that nobody has to join it.
struct Launch {
    std::function<void()> body;
    std::shared_ptr<WorkerThread::Shared> shared;
    ThreadPriority priority;
};

void reportEscaped(const char* what) noexcept {
    try {
        ThreadFailureReport report;
        {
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
    launch.reset();  // releases what the body captured before anyone waits on us
    {
        std::lock_guard lock(shared->mutex);
        shared->failure = failure;
        shared->finished = true;
    }
    shared->finishedChanged.notify_all();
    return nullptr;
}

// Attributes of a detached thread with `stackBytes` of stack (0: the
// system's default); not valid when the system refuses that size.
class ThreadAttributes final {
public:
    explicit ThreadAttributes(std::size_t stackBytes) {
        m_valid = pthread_attr_init(&m_attributes) == 0;
        if (!m_valid)
            return;
        m_valid = pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_DETACHED) == 0 &&
                  (stackBytes == 0 || pthread_attr_setstacksize(&m_attributes, stackBytes) == 0);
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
    auto shared = std::make_shared<Shared>();
    const ThreadAttributes attributes(options.stackBytes);
    auto launch = std::make_unique<Launch>(Launch{std::move(body), shared, options.priority});
    pthread_t thread{};
    if (!attributes.valid() || pthread_create(&thread, attributes.get(), threadMain, launch.get()) != 0)
        throw std::runtime_error("the worker thread could not be created");
    launch.release();  // the thread owns it now
    return std::make_shared<WorkerThread>(std::move(shared));
}

bool WorkerThread::wait(int timeoutMs) const {
    std::unique_lock lock(m_shared->mutex);
    auto finished = [this] { return m_shared->finished; };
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

ThreadStack currentThreadStack() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return {};
    void* lowest = nullptr;
    std::size_t bytes = 0;
    ThreadStack stack;
    if (pthread_attr_getstack(&attributes, &lowest, &bytes) == 0 && lowest)
        stack = {reinterpret_cast<std::uintptr_t>(lowest), bytes};
    pthread_attr_destroy(&attributes);
    return stack;
}

}  // namespace qel
