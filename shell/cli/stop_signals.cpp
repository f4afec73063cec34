// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/stop_signals.h"

#include "core/temporary_paths.h"
#include "engine/interpreter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <system_error>

namespace qel {
namespace {

constexpr std::initializer_list<int> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
// The other signals whose default ends the process and that a user or a
// supervising program sends; the faults a program raises itself (SIGSEGV,
// SIGABRT and the like) go to the thread that raised them and are left alone.
constexpr std::initializer_list<int> kEndingSignals = {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM,
                                                       SIGPROF, SIGXCPU, SIGIO,   SIGSTKFLT, SIGPWR};

bool isStopSignal(int signal, StopSignals::Stops stops) {
    if (stops == StopSignals::Stops::OnInterruptOnly)
        return signal == SIGINT;
    for (const int s : kStopSignals)
        if (s == signal)
            return true;
    return false;
}

// SIGHUP ignored from the start (nohup) stays ignored: the run is meant to
// outlive its terminal.
bool keepsIgnored(int signal) {
    struct sigaction current {};
    return signal == SIGHUP && sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

sigset_t handledSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const auto& list : {kStopSignals, kEndingSignals})
        for (const int s : list)
            if (!keepsIgnored(s))
                sigaddset(&set, s);
    return set;
}

// A descriptor of the process (it stays that process's, reaped or not);
// -1 when there is none.
int openProcess(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

void signalProcess(int process, int signal) {
#ifdef SYS_pidfd_send_signal
    ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0);
#endif
}

// Whether the process ended within `milliseconds`.
bool processEnds(int process, int milliseconds) {
    pollfd ended{process, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return ready != 0;
}

// Ends the compiler and waits for its end (its thread reaps it): SIGTERM
// lets it remove its own temporary file; one that is not gone a moment later
// is killed.
void endCompiler(int compiler) {
    if (compiler < 0)
        return;
    constexpr int kGraceMilliseconds = 2000;
    signalProcess(compiler, SIGTERM);
    if (!processEnds(compiler, kGraceMilliseconds)) {
        signalProcess(compiler, SIGKILL);
        processEnds(compiler, -1);
    }
    ::close(compiler);
}

}  // namespace

StopSignals::StopSignals(Stops stops) : m_stops(stops) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &m_oldPipe);

    const sigset_t handled = handledSignals();
    pthread_sigmask(SIG_BLOCK, &handled, &m_oldMask);
    m_signals = ::signalfd(-1, &handled, SFD_CLOEXEC);
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    if (m_signals >= 0 && m_wake >= 0) {
        try {
            m_watcher = std::thread([this] { watch(); });
            return;
        } catch (const std::system_error&) {
        }
    }
    // Without a thread to take them the signals keep their usual effect.
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}

StopSignals::~StopSignals() {
    if (m_watcher.joinable()) {
        const std::uint64_t one = 1;
        while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_watcher.join();
        // A signal that came after the watcher stopped takes its usual effect
        // now; the run is over by then.
        pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    for (const int fd : {m_signals, m_wake})
        if (fd >= 0)
            ::close(fd);
    sigaction(SIGPIPE, &m_oldPipe, nullptr);
}

void StopSignals::attach(CInterpreter* run) {
    const std::lock_guard guard(m_lock);
    m_run = run;
    if (m_run && m_stopSignal != 0)
        m_run->requestStop();
}

void StopSignals::setEndsAtOnce(bool atOnce) {
    std::unique_lock guard(m_lock);
    m_endsAtOnce = atOnce;
    // A stop that came just before has nothing to stop either.
    if (atOnce && m_stopSignal != 0)
        endAtOnce(m_stopSignal);
}

void StopSignals::setCompiler(pid_t compiler) {
    const std::lock_guard guard(m_lock);
    m_compiler = compiler;
}

void StopSignals::startCompiler(const std::function<pid_t()>& start) {
    const std::lock_guard guard(m_lock);
    m_compiler = start();
}

void StopSignals::watch() {
    pollfd waits[2] = {{m_signals, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0)
            continue;  // EINTR
        if (waits[1].revents != 0)
            return;
        signalfd_siginfo info{};
        if (::read(m_signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            take(static_cast<int>(info.ssi_signo));
    }
}

void StopSignals::take(int signal) {
    std::unique_lock guard(m_lock);
    if (isStopSignal(signal, m_stops) && m_stopSignal == 0 && !m_endsAtOnce) {
        m_stopSignal = signal;
        if (m_run)
            m_run->requestStop();
        return;
    }
    endAtOnce(signal);
}

void StopSignals::endAtOnce(int signal) {
    // The lock stays taken to the end: no compiler starts any more, and as
    // the compiler's thread lets go of the pid before it reaps the process,
    // the pid is never another's.
    endCompiler(m_compiler > 0 ? openProcess(m_compiler) : -1);
    files::removeTemporaries();
    // The process ends as the signal ends it, so that a shell sees which one
    // (SIGINT: status 130).
    struct sigaction usual {};
    usual.sa_handler = SIG_DFL;
    sigemptyset(&usual.sa_mask);
    sigaction(signal, &usual, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::raise(signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::_Exit(128 + signal);
}

}  // namespace qel
