// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Compiles held in memory, for the environment: the editor's live check of
// unsaved text, the evaluation of a typed term, a program read from standard
// input.  Each gives the messages that vrk gives for the same text, in the
// same order, and writes no file.  Included files are still read from disk.

#include "compiler/diagnostics.h"
#include "compiler/includes.h"
#include "compiler/options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vrk {

// An include that found its file: which file it stands in, where, and the
// file it read.
struct IncludeLink {
    std::string file;
    SourcePos namePos;
    std::string target;
};

struct MemoryCompile {
    int status = 0;                 // vrk's exit status for the same compile
    std::vector<Message> messages;  // errors and warnings, in the order reported
    std::vector<IncludeLink> includes;
    std::string transcript;  // everything vrk would print
    std::string compiled;    // the compiled program; empty unless one was made
};

// Compiles from `roots` (their display names name them in messages);
// `options.source` is replaced by the first root's name.
MemoryCompile compileInMemory(const std::vector<RootSource>& roots, const Options& options,
                              const std::vector<std::filesystem::path>& standardDirs);

// Checks `text` as vrk checks the file `path` holding it: a program is
// compiled, a library checked; the compiled program is returned, not written.
MemoryCompile checkSource(const std::string& path, const std::string& text, const Options& options,
                          const std::vector<std::filesystem::path>& standardDirs);

// The name under which messages about a typed term name it (line 1 is the term).
inline constexpr const char* kTermName = "term";

// Compiles `term` as the program, with the definitions of `definitions` (their
// role is taken as Definitions: their own programs are left out), or with the
// standard library std.lcl when none are given.  The term comes first in
// reading order, so its messages come first too.
MemoryCompile compileTerm(const std::string& term, const std::vector<RootSource>& definitions, const Options& options,
                          const std::vector<std::filesystem::path>& standardDirs);

// Where an include of "std.lcl" finds the standard library: the library
// folders, then the installed standard library.  Empty when it is in neither.
std::filesystem::path findStandardLibrary(const Options& options,
                                          const std::vector<std::filesystem::path>& standardDirs);

}  // namespace vrk
