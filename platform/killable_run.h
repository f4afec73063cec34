// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A worker thread that the exit prompt may end.  The application's list of
// running threads holds these.

namespace qel {

class KillableRun {
public:
    virtual ~KillableRun() = default;
    // Ends the run from another thread: it stops touching anything outside
    // itself at once, and its thread ends soon after.  Returns when the
    // thread has ended or a short wait for it has passed.
    virtual void ForceExit() = 0;
    // The run stops touching anything outside itself (console, document,
    // boxes, the application); an interpreter is also asked to stop.
    virtual void Silence() = 0;
    // Waits at most `timeoutMs` for the run's thread to end; true when it has.
    virtual bool WaitEnded(int timeoutMs) = 0;
};

}  // namespace qel
