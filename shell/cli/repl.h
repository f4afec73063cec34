// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel --repl: a prompt that evaluates the terms typed at it, one run each,
// with the definitions of the files given (the standard library when there
// are none) and those typed as `define _name = term`.  Commands begin with
// ":" (":help" lists them); they choose the strategy, the step limit, the
// decoded value and the trace for the runs that follow.  Ctrl+C stops a
// running term and returns to the prompt.

#include "shell/cli/cli_options.h"

namespace qel {

// Returns the exit status: 0 when the input ended or :quit was given.
int runRepl(const CliOptions& options);

}  // namespace qel
