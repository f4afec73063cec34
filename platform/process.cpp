// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace qel {

namespace {

// Closes a descriptor once, whatever the outcome of a start.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

bool makePipe(Descriptor& readEnd, Descriptor& writeEnd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    return true;
}

int openProcessDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

void closeIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

ChildProcess::StartResult ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments) {
    StartResult result;
    Descriptor outputRead, outputWrite, inputRead, inputWrite, wakeRead, wakeWrite;
    if (!makePipe(outputRead, outputWrite)) {
        result.failure = StartFailure::OutputPipe;
        result.error = errno;
        return result;
    }
    if (!makePipe(inputRead, inputWrite)) {
        result.failure = StartFailure::InputPipe;
        result.error = errno;
        return result;
    }
    if (!makePipe(wakeRead, wakeWrite)) {
        result.failure = StartFailure::OutputPipe;
        result.error = errno;
        return result;
    }
    ::fcntl(outputRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(wakeRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(wakeWrite.get(), F_SETFL, O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputRead.get(), 0);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), 2);
    // The child starts with the default signal dispositions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawnError = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        result.failure = StartFailure::Spawn;
        result.error = spawnError;
        return result;
    }

    auto process = std::unique_ptr<ChildProcess>(new ChildProcess());
    process->m_pid = pid;
    process->m_pidFd = openProcessDescriptor(pid);
    process->m_outputRead = outputRead.release();
    process->m_inputWrite = inputWrite.release();
    process->m_wakeRead = wakeRead.release();
    process->m_wakeWrite = wakeWrite.release();
    // Our copies of the child's ends go now, so that the output pipe reaches
    // its end when the child (and whatever inherited it) has closed it.
    result.process = std::move(process);
    return result;
}

ChildProcess::~ChildProcess() {
    // A process still running when its owner goes is ended and reaped, so
    // that it leaves no zombie behind.
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_reaped && !m_killed.exchange(true))
            ::kill(m_pid, SIGKILL);
    }
    reapIfEnded(true);
    closeIfOpen(m_outputRead);
    closeIfOpen(m_inputWrite);
    closeIfOpen(m_wakeRead);
    closeIfOpen(m_wakeWrite);
    closeIfOpen(m_pidFd);
}

void ChildProcess::reapIfEnded(bool block) {
    std::lock_guard lock(m_stateMutex);
    if (m_reaped)
        return;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // ECHILD: someone else reaped it (a SIGCHLD handler set to ignore); it is gone all the same.
    if (done == m_pid || (done < 0 && errno == ECHILD)) {
        m_reaped = true;
        m_exitStatus = status;
    }
}

int ChildProcess::exitCode() {
    if (!hasEnded())
        return -1;
    std::lock_guard lock(m_stateMutex);
    return WIFEXITED(m_exitStatus) ? WEXITSTATUS(m_exitStatus) : -1;
}

bool ChildProcess::hasEnded() {
    reapIfEnded(false);
    std::lock_guard lock(m_stateMutex);
    return m_reaped;
}

bool ChildProcess::kill() {
    std::lock_guard lock(m_stateMutex);
    if (m_reaped || m_killed.exchange(true))
        return false;
    ::kill(m_pid, SIGKILL);
    return true;
}

void ChildProcess::wake() {
    const char byte = 1;
    // A full wake pipe already holds a wake-up; nothing is lost.
    [[maybe_unused]] ssize_t written = ::write(m_wakeWrite, &byte, 1);
}

void ChildProcess::drainWake() {
    char buffer[64];
    while (::read(m_wakeRead, buffer, sizeof buffer) > 0) {
    }
}

void ChildProcess::waitForEvent(int timeoutMs) {
    pollfd fds[3];
    nfds_t count = 0;
    fds[count++] = {m_wakeRead, POLLIN, 0};
    if (!m_outputAtEnd)
        fds[count++] = {m_outputRead, POLLIN, 0};
    bool watchingProcess = false;
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_reaped && m_pidFd >= 0) {
            fds[count++] = {m_pidFd, POLLIN, 0};
            watchingProcess = true;
        }
    }
    // Without a process descriptor the end of a process that keeps its
    // output open is noticed at the next timeout.
    if (!watchingProcess && !hasEnded() && (timeoutMs < 0 || timeoutMs > 100))
        timeoutMs = 100;
    int ready;
    do {
        ready = ::poll(fds, count, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (fds[0].revents & POLLIN))
        drainWake();
}

ChildProcess::ReadStatus ChildProcess::readAvailable(std::string& out) {
    if (m_outputAtEnd)
        return ReadStatus::EndOfOutput;
    bool gotData = false;
    char buffer[4096];
    // A bounded amount per call, so that a fast writer cannot keep us here.
    for (int pass = 0; pass < 16; ++pass) {
        const ssize_t n = ::read(m_outputRead, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            gotData = true;
            continue;
        }
        if (n == 0) {
            m_outputAtEnd = true;
            return gotData ? ReadStatus::Data : ReadStatus::EndOfOutput;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN: nothing more now.  Any other error ends the output.
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            m_outputAtEnd = true;
        return gotData ? ReadStatus::Data : (m_outputAtEnd ? ReadStatus::EndOfOutput : ReadStatus::Nothing);
    }
    return ReadStatus::Data;
}

}  // namespace qel
