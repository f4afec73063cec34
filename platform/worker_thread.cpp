#include "platform/worker_thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>
#include <QThread>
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

class BodyThread final : public QThread {
public:
    BodyThread(std::function<void()> body, std::shared_ptr<WorkerThread::Shared> shared, ThreadPriority priority)
        : m_body(std::move(body)), m_shared(std::move(shared)), m_priority(priority) {}

protected:
    void run() override {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->id = std::this_thread::get_id();
        }
        if (m_priority == ThreadPriority::BelowNormal)
            lowerOwnPriority();
        const ThreadFailure failure = runBody();
        m_body = nullptr;  // releases what the body captured before anyone waits on us
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->failure = failure;
            m_shared->finished = true;
        }
        m_shared->finishedChanged.notify_all();
    }

private:
    // Runs the body; an exception that escapes it is reported here, before
    // the thread counts as finished, so that nobody tears down what the
    // report needs while it is shown.
    ThreadFailure runBody() {
        try {
            m_body();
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

    static void reportEscaped(const char* what) noexcept {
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

    static void lowerOwnPriority() {
        const auto self = static_cast<id_t>(gettid());
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, self);
        if (errno == 0)
            setpriority(PRIO_PROCESS, self, nice + 1);
    }

    std::function<void()> m_body;
    std::shared_ptr<WorkerThread::Shared> m_shared;
    ThreadPriority m_priority;
};

QThread::Priority qtPriority(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::BelowNormal: return QThread::LowPriority;
    case ThreadPriority::AboveNormal: return QThread::HighPriority;
    case ThreadPriority::Normal: break;
    }
    return QThread::NormalPriority;
}

}  // namespace

std::shared_ptr<WorkerThread> WorkerThread::start(std::function<void()> body, const Options& options) {
    auto shared = std::make_shared<Shared>();
    auto* thread = new BodyThread(std::move(body), shared, options.priority);
    if (options.stackBytes > 0)
        thread->setStackSize(static_cast<uint>(options.stackBytes));
    // The thread object lives in the starting thread and is deleted there once
    // the thread has finished.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(qtPriority(options.priority));
    if (!thread->isRunning() && !thread->isFinished()) {
        delete thread;
        throw std::runtime_error("the worker thread could not be created");
    }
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
