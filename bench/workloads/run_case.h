// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of a compiled program through CInterpreter, with the settings of
// one case, and what it showed and counted.

#include <cstdint>
#include <string>
#include <vector>

namespace qel::bench {

struct CaseSettings {
    std::int32_t maxSteps = -1;    // unsigned: -1 never stops
    std::int32_t maxObjects = -1;  // unsigned: -1 never trips
    bool normalOrder = true;
    int retranslation = 2;  // 0 none, 1 low, 2 deep
    bool debugPrint = false;
    bool showRenaming = false;
    bool observe = false;          // a listener of the passes, which sees the object count
    std::uint64_t stackBytes = 0;  // the stack the run is told it has (0: the interpreter's default)

    // A compact form for command lines:
    // "s<steps>o<objects>n<order>r<mode>d<debug>w<renaming>e<observe>k<stack>".
    std::string encode() const;
    static bool decode(const std::string& text, CaseSettings& out);
};

struct CaseResult {
    std::string shown;  // the console after the banner, seconds figure blanked
    std::int64_t steps = 0, reductions = 0;
    std::int64_t nodesCreated = 0, peakLiveNodes = 0;
    std::uint32_t peakObjects = 0;
    double seconds = 0;  // load, reduction, printing: the whole run
    // The peak count of objects is exact only in a run whose budget tripped:
    // otherwise a fast path may leave out nodes it showed could not trip it.
    bool budgetTripped = false;

    // Everything the check compares: the text and the counts, not the time or
    // the real allocations.
    std::string comparable() const;
};

CaseResult runCase(const std::string& vrkPath, const CaseSettings& settings);

}  // namespace qel::bench
