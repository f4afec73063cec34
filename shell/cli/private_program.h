// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programs of the command-line mode that are compiled in this process: a
// term given with --eval, a program read from standard input with
// --execute -, and a lambda program whose folder qel must not write into.
// They are compiled with the compiler settings that a compile by vrk would
// use, and the compiled program is written into a private temporary folder,
// so that nothing is left beside the sources.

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
// The file name vrk gives the program compiled from the lambda program `source`.
std::string compiledNameFor(const std::string& source);
// The lambda program in the file `source`; the compiled program has the name
// vrk would give it beside the source.
std::optional<std::string> compileSourceFile(const std::string& source, const PrivateCompile& compile,
                                             PrivateRunFolder& folder);

// Why qel compiles and runs `source` in a private folder instead of beside
// it: its folder cannot be written, or it is one of the installed examples,
// which even the superuser leaves as they were installed.  Nothing when the
// compiled program and the output file go beside it.
std::optional<std::string> reasonToRunPrivately(const std::string& source);

}  // namespace qel
