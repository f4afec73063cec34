// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reads a source file and, where its includes stand, the files it includes,
// collecting every definition and program of the compile in reading order.
// An include is looked for next to the including file, then in each library
// folder given by the user, then in the installed standard library.  Each file
// is read once; an include that leads back to a file still being read is an
// include cycle.

#include "compiler/diagnostics.h"
#include "compiler/term.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vrk {

// Sources larger than this are refused before they are read.
inline constexpr std::size_t kMaxSourceBytes = std::size_t(256) << 20;

struct SourceFile {
    std::string displayName;         // as given on the command line or as found
    std::filesystem::path identity;  // canonical path: the same file is read once
    bool isLibrary = false;
    std::unique_ptr<std::string> text;  // tokens point into it
};

// An include as it stands in a file, and the file it found.
struct IncludeSite {
    int file = 0;       // the including file
    SourcePos namePos;  // of the quoted file name
    std::string name;   // as written
    int target = -1;    // the file read for it; -1 when it was not found or not readable
};

struct CompileUnit {
    std::vector<SourceFile> files;
    std::vector<IncludeSite> includes;
    TermArena arena;
    std::vector<Definition> definitions;  // in reading order
    std::vector<ProgramItem> programs;
};

struct SearchPath {
    std::vector<std::filesystem::path> userDirs;      // /LIBPATH:, in order
    std::vector<std::filesystem::path> standardDirs;  // the installed standard library
};

// A file counts as a library when its name contains ".lcl".
bool isLibraryName(const std::string& path);

// One file that a compile starts from.  Its text may be held in memory (an
// editor's unsaved text, a typed term, standard input) instead of read from
// the file; includes are still looked for beside `displayName`.
struct RootSource {
    enum class Role {
        Program,      // a source as vrk is given it: a program, or a library to check
        Definitions,  // only its definitions and includes count; its program is left out
        Term,         // the text is one term, the program
    };
    std::string displayName;
    std::optional<std::string> text;  // nullopt: read the file
    Role role = Role::Program;
};

// Reads the roots, in order, and their includes into `unit`.  Returns false
// when a root cannot be read (the error is reported).
bool loadRoots(const std::vector<RootSource>& roots, const SearchPath& search, bool verbose, CompileUnit& unit,
               Diagnostics& diagnostics);

// Reads the main source and its includes into `unit`.  Returns false when the
// main source itself cannot be read (the error is reported); errors inside the
// sources are reported and counted by `diagnostics`.  With `verbose` a line
// tells for every include which file was read.
bool loadSources(const std::string& mainPath, const SearchPath& search, bool verbose, CompileUnit& unit,
                 Diagnostics& diagnostics);

}  // namespace vrk
