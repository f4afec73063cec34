#pragma once
// SIGINT and SIGTERM during a run act as the Stop command: the run ends at
// its next step with the break statistics line and a complete output file.
// After the first of them both signals have their default action again, so a
// second one ends the program at once.  A signal that comes before the run
// has started (while compiling, while loading) stops the run as it starts.
// SIGPIPE is ignored for as long as the object lives, so that a closed
// standard output shows up as a failed write instead of ending the program.

#include <csignal>

namespace qel {

class CInterpreter;

class StopSignals final {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The run the signals stop; nullptr: none.  Passes on a stop that came
    // before.
    void attach(CInterpreter* run);
    // Whether a stop signal has come.
    static bool requested();

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    struct sigaction m_oldPipe {};
};

}  // namespace qel
