// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a run and a compile of the command line use: the settings as stored
// now, with the command line's options over them.

#include "compiler/options.h"
#include "engine/run_options.h"
#include "runs/compiler_command.h"
#include "runs/checks/check_run.h"
#include "shell/cli/cli_options.h"

namespace qel {

RunOptions runOptionsFor(const CliOptions& options);
CompilerSettings compilerSettingsFor(const CliOptions& options);
// The compiler's options for a compile of `source` in this process.
vrk::Options compileOptionsFor(const std::string& source, const CliOptions& options);
// What the checks of --check and --grade run with.
CheckSettings checkSettingsFor(const CliOptions& options);

}  // namespace qel
