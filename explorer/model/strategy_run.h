// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One quiet run of a compiled program under a chosen strategy, for comparing
// them: nothing is written to a console or an output file and nothing is
// retranslated; every other option (the step limit and the object budget among
// them) is the run's own.  Call it on a thread with the interpreter's stack.

#include "engine/run_host.h"
#include "engine/run_options.h"
#include "explorer/model/term_text.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qel::explorer {

struct StrategyResult {
    Strategy strategy = Strategy::NormalOrder;
    RunOutcome outcome = RunOutcome::NotRun;
    std::int64_t steps = 0, reductions = 0, objects = 0;
    double seconds = 0;  // the passes alone, as a run's statistics count them
    std::shared_ptr<const TermSnapshot> result;
    std::vector<NamedTerm> declarations;
    std::optional<std::string> value;
    std::string failure;  // the first failure's message
};

StrategyResult runStrategy(const std::string& vrkPath, Strategy strategy, const RunOptions& runOptions);

}  // namespace qel::explorer
