// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One quiet run of a compiled program under a chosen strategy, for comparing
// the two: nothing is written to a console or an output file, every other
// setting (the step limit and the object budget among them) is read as for a
// run from the window.  Call it on a thread with the interpreter's stack.

#include "engine/run_host.h"
#include "explorer/model/term_text.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qel::explorer {

struct StrategyResult {
    bool normalOrder = true;
    RunOutcome outcome = RunOutcome::NotRun;
    std::int64_t steps = 0, reductions = 0, objects = 0;
    double seconds = 0;  // the passes alone, as a run's statistics count them
    std::shared_ptr<const TermSnapshot> result;
    std::vector<NamedTerm> declarations;
    std::optional<std::string> value;
    std::string failure;  // the first failure's message
};

using SettingReader = std::function<std::int32_t(const settings::Key&)>;

StrategyResult runStrategy(const std::string& vrkPath, bool normalOrder, const SettingReader& read);

}  // namespace qel::explorer
