// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// SIGINT and SIGTERM during a run act as the Stop command: the run ends at
// its next step with the break statistics line and a complete output file.
// After the first of them a second one ends the program at once (with the
// output file as far as it was written).  A signal that comes before the run
// has started (while compiling, while loading) stops the run as it starts.
// SIGPIPE is ignored for as long as the object lives, so that a closed
// standard output shows up as a failed write instead of ending the program.

#include <csignal>
#include <string>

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
    // The run's output file being written (its temporary file and the path it
    // replaces), or empty strings for none: a second signal, which ends the
    // program at once, first puts what was written in place, so that no
    // temporary file stays behind.
    static void setPendingOutput(const std::string& temporary, const std::string& target);

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    struct sigaction m_oldPipe {};
};

}  // namespace qel
