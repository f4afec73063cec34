// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A term typed into a workspace's evaluation line: which definitions it sees,
// its compile in memory with the Build Settings of the moment, and its run
// through the workspace's Execute machinery, so that Pause and Stop act on it
// and the console shows it as it shows an execution.

#include "compiler/check.h"

#include <optional>
#include <string>
#include <vector>

class CProjectBuild;

namespace qel {

class RunConsole;

// The files whose definitions the term sees: the editor's program (its
// includes and defines, not its program) or library, with the editor's text
// as it is now; nothing, which means the standard library, when the editor
// shows no file or one that is neither.  `editorText` is nullopt without a
// file.
std::vector<vrk::RootSource> evaluationSources(const std::string& editorPath,
                                               const std::optional<std::string>& editorText);

// Where a compile error in the term lies: the column (from 1, in characters
// of `term`) and the length of the text there; column 0 when the errors lie
// elsewhere.
struct TermErrorPlace {
    int column = 0;
    int length = 0;
};
TermErrorPlace firstTermError(const std::string& term, const vrk::MemoryCompile& result);

// The console text of a compile that failed: the term with a caret under
// each place a message points at, then each message as the compiler gives
// it, except that one about the term names it without quotes (a quoted name
// would make the console's double-click look for a file of that name); then
// the compile's summary line.
std::string evaluationMessages(const std::string& term, const vrk::MemoryCompile& result);

struct EvaluationOutcome {
    bool started = false;
    TermErrorPlace error;
};

// Compiles `term` (UTF-8) with `sources` and, when that succeeds, runs it like
// Execute; otherwise the messages go to `console` (cleared first).  The
// compiled program lives in a private temporary folder until the run is over.
EvaluationOutcome evaluateTerm(CProjectBuild& build, RunConsole* console, const std::string& term,
                               const std::vector<vrk::RootSource>& sources);

}  // namespace qel
