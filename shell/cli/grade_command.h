// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel --grade TESTS.lct DIR...: the checks of TESTS.lct against each
// submission folder, whose files the test file's includes find first.  The
// submissions compile and their checks run many at once; one that does not
// compile is a row of failures with the compiler's first message.  Writes the
// table as OUTPUT.csv and OUTPUT.html and one line for each submission.

#include "shell/cli/cli_options.h"

namespace qel {

// 0 when every submission passed every check, kChecksFailed otherwise,
// kNotRun when the test file cannot be read or its checks are not well formed,
// or the table cannot be written.
int runGradeCommand(const CliOptions& options);

}  // namespace qel
