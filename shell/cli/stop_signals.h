// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals of a command-line run.  They are blocked in every thread and
// taken by a thread of their own, so that what they set off is ordinary code
// (no care for what a signal handler may call):
// - SIGINT, SIGTERM and SIGHUP act as the Stop command: the run ends at its
//   next step with the break statistics line and a complete output file.
//   One that comes before the run has started (while compiling, while
//   loading) stops the run as it starts; one that comes while the program is
//   read from standard input ends the program at once.
// - A second of them, and every other signal that ends a process by default
//   (SIGQUIT, SIGUSR1, SIGALRM and the like), end the program at once, as
//   that signal does, after ending a compiler that runs and removing every
//   temporary file and folder: the output file is the one from before the
//   run (or already the complete new one).
// A prompt, which goes on after a stopped term, takes only SIGINT as the
// Stop command: SIGTERM and SIGHUP end it at once, like the other signals.
// SIGPIPE is ignored for as long as the object lives, so that a closed
// standard output shows up as a failed write instead of ending the program;
// a SIGHUP that was ignored when the program started (nohup) stays ignored.
// Make the object before any other thread starts: threads started earlier
// would not have the signals blocked.

#include <signal.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <thread>

namespace qel {

class CInterpreter;

class StopSignals final {
public:
    enum class Stops { OnInterruptTerminateHangup, OnInterruptOnly };

    explicit StopSignals(Stops stops = Stops::OnInterruptTerminateHangup);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The run the stop signals stop; nullptr: none.  Passes on a stop that
    // came before.
    void attach(CInterpreter* run);
    // While true, a stop signal ends the program at once (nothing to stop
    // yet, and a read that may wait for ever); one that came before ends it
    // now.
    void setEndsAtOnce(bool atOnce);
    // The compiler running now, or -1 (before its process is reaped): a
    // program that ends at once ends it first (SIGTERM, which makes it
    // remove its own temporary file; SIGKILL when it does not end soon) and
    // waits for it.
    void setCompiler(pid_t compiler);
    // Runs `start`, which starts the compiler and answers its pid (-1: it
    // did not start), and records the pid, holding the signals back until
    // then: a program that ends at once never leaves a compiler that has
    // just started running, and none starts once the program is ending.
    void startCompiler(const std::function<pid_t()>& start);

private:
    void watch();
    void take(int signal);
    // Called with m_lock held, which it never lets go.
    [[noreturn]] void endAtOnce(int signal);

    const Stops m_stops;
    sigset_t m_oldMask{};
    struct sigaction m_oldPipe {};
    int m_signals = -1;  // signalfd of the blocked signals
    int m_wake = -1;     // eventfd that ends the watching thread
    std::thread m_watcher;

    std::mutex m_lock;
    CInterpreter* m_run = nullptr;
    int m_stopSignal = 0;  // the first stop signal taken; 0: none yet
    bool m_endsAtOnce = false;
    pid_t m_compiler = -1;
};

}  // namespace qel
