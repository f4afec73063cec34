// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The check: runs every case of a program in this build and in the plain
// build of the engine (a separate program, run as a child process) and
// compares texts and counts.

#include "run_case.h"

#include <string>
#include <vector>

namespace qel::bench {

// The cases for one program: whole runs in every retranslation mode, step
// limits and object budgets placed at many points of the whole run, the
// debug trace at a few small limits, and applicative order when it ends.
// `wholeRun` is the run with deep retranslation (its peak count of objects
// from the plain build), `runSteps` the steps of the run alone.
std::vector<CaseSettings> casesFor(const CaseResult& wholeRun, std::int64_t runSteps, std::uint32_t loadedObjects,
                                   bool normalOrderOnly, int linearPoints);

// The settings of the whole run that the cases are placed by.
CaseSettings wholeRunSettings();

// Writes each case's comparable result, framed for `readEmitted`.
void emitCases(const std::string& vrkPath, const std::vector<CaseSettings>& cases);

// Runs the cases here and through `plainProgram --emit`; reports the first
// difference on stderr.  True when every case agrees.
bool checkProgram(const std::string& label, const std::string& vrkPath, const std::string& plainProgram,
                  bool normalOrderOnly, int linearPoints);

}  // namespace qel::bench
