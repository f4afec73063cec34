// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs of the command-line mode that are not files of their own: a
// term given with --eval, and a program read from standard input with
// --execute -.  They are compiled in this process with the compiler settings
// that a compile by vrk would use, and the compiled program is written into a
// private temporary folder, so that nothing is left beside the sources.

#include "runs/memory_compile.h"
#include "runs/typed_definitions.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qel {

// How such a program is compiled: with these compiler settings, its
// messages in this form.
struct PrivateCompile {
    CompilerSettings settings;
    bool quiet = false;
    vrk::MessageForm messageForm = vrk::MessageForm::Standard;
};

// The compiler's messages go to standard error, as vrk's do for --execute
// (when quiet, only those of a compile that failed). Nothing when the compile
// failed.  `typed`: definitions typed at a prompt, by name, each a source of
// its own ("define _name" in messages), seen after the files' (or the
// standard library's).
std::optional<std::string> compileEvalProgram(const std::string& term, const std::vector<std::string>& files,
                                              const PrivateCompile& compile, PrivateRunFolder& folder,
                                              const TypedDefinitions& typed = {});
// `text`: what standard input held (a lambda program, or a compiled one).
std::optional<std::string> compileStandardInput(std::string text, const PrivateCompile& compile,
                                                PrivateRunFolder& folder);

}  // namespace qel
