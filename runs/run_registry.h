#pragma once
// The application's lists of running worker threads and compiler processes,
// as the build tools keep them.  Each entry is also kept here, owned, so that
// the exit prompt's killing reaches a live object: the application's lists
// hold bare addresses, and an address that has left our register is never
// used again (a killed process in particular is neither signalled nor waited
// on a second time).

#include <memory>

namespace qel {

class ChildProcess;

// A worker thread that the exit prompt may end.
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

namespace runs {

// Entered into the application's list of running threads (newest first) and
// into our register; left by removeThread or by the exit prompt's killing.
void addThread(std::shared_ptr<KillableRun> run);
void removeThread(const KillableRun* run);
void addProcess(std::shared_ptr<ChildProcess> process);
void removeProcess(const ChildProcess* process);

int threadCount();
int processCount();

// For the end of the program when the user chose not to kill what runs:
// every run is silenced, interpreters are asked to stop, and what ends
// within a moment is waited for, so that nothing writes into an application
// that is being taken apart.  Compiler processes are left running.
void endAllForExit();

}  // namespace runs
}  // namespace qel
