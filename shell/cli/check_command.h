// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// qel --check FILE.lct...: compiles each test file, runs its checks (many at
// once) and writes one line for each as it ends, in the order of the files,
// then "N passed, M failed"; --report gives the results as JUnit XML or TAP
// as well.

#include "shell/cli/cli_options.h"

namespace qel {

// 0 when every check passed, kChecksFailed when one did not, kNotRun when a
// test file does not compile or the JUnit report cannot be written.
int runCheckCommand(const CliOptions& options);

}  // namespace qel
