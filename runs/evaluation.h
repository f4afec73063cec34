// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line typed into a workspace's evaluation line: a term, which is compiled
// in memory with the Build Settings of the moment and the definitions it
// sees and run through the workspace's Execute machinery (so that Pause and
// Stop act on it), a definition for the terms that follow, or a command.
// Each line is answered below the console's text, so that earlier answers
// stay in sight.

#include "compiler/check.h"
#include "runs/typed_definitions.h"

#include <memory>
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

// ---- compile errors ----

// Where a compile error in a typed line lies: the column (from 1, in
// characters of `line`) and the length of the text there; column 0 when the
// errors lie elsewhere.  `lineSource` is the name the messages give the line.
struct TermErrorPlace {
    int column = 0;
    int length = 0;
};
TermErrorPlace firstTermError(const std::string& line, const vrk::MemoryCompile& result,
                              const std::string& lineSource = vrk::kTermName);

// The console text of a compile that failed, to stand under the line echoed
// as "> LINE": a caret under each place a message points at in the line,
// then each message as the compiler gives it, except that those about typed
// text name it without quotes (a quoted name would make the console's
// double-click look for a file of that name); then the compile's summary
// line.
std::string evaluationMessages(const std::string& line, const vrk::MemoryCompile& result,
                               const std::string& lineSource = vrk::kTermName);

// ---- the evaluation line ----

// What the evaluation line's commands are; the first line of the list is
// its heading.
inline constexpr const char* kEvalLineHelp =
    "The line takes a term to evaluate, or define _name = term to add a definition for the terms that follow.\n"
    "  :defs            the definitions typed here (they are kept with the workspace when it is saved)\n"
    "  :forget _name    drops a typed definition; :forget alone drops them all\n"
    "  :help            this text\n";

struct EvaluationOutcome {
    bool started = false;  // a run was started
    TermErrorPlace error;  // where the line's compile failed, if it did
    // Set when the line changed the workspace's definitions: the lines now.
    std::optional<std::vector<std::string>> definitions;
};

// Answers one line (UTF-8) in `console`, after "> " and the line:
// - a term is compiled with `sources` and the typed `definitions` and run
//   like Execute, but below the console's text: its result, retranslation
//   and statistics line;
// - a define is kept when it compiles with them, replacing an earlier one
//   of its name;
// - ":defs", ":forget" and ":help" (kEvalLineHelp).
// A compiled program lives in a private temporary folder until its run is
// over.
EvaluationOutcome evaluateLine(CProjectBuild& build, const std::shared_ptr<RunConsole>& console,
                               const std::string& line, const std::vector<vrk::RootSource>& sources,
                               const std::vector<std::string>& definitions);

}  // namespace qel
