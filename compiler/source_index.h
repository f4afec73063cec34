// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an editor needs to know about a source and the files it includes:
// every definition with where it stands and its text, and every include with
// the file it found.  Read as a compile reads them (the same search for
// includes, unsaved text for the file itself), without resolving anything.

#include "compiler/diagnostics.h"
#include "compiler/options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vrk {

struct DefinitionSite {
    std::string name;
    std::string file;  // as a compile names it
    SourcePos namePos;
    std::string text;      // from "define" to the end of the line its term ends on
    SourcePos keywordPos;  // of its "define"
    SourcePos end;         // just after its last token
};

// The program of the source itself.
struct ProgramSite {
    std::string file;
    SourcePos keywordPos;
    SourcePos end;
};

struct IncludeEntry {
    std::string file;  // the including file
    SourcePos namePos;
    std::string name;       // as written
    std::string target;     // the file found; empty when none was
    std::string lookedFor;  // the places a missing include was looked for
};

struct SourceIndex {
    std::vector<DefinitionSite> definitions;  // in reading order
    std::vector<IncludeEntry> includes;
    std::vector<ProgramSite> programs;
};

SourceIndex indexSource(const std::string& path, const std::string& text, const Options& options,
                        const std::vector<std::filesystem::path>& standardDirs);

// The definition of `name` that a compile would use (the first in reading
// order), or nullptr.
const DefinitionSite* findDefinition(const SourceIndex& index, const std::string& name);

}  // namespace vrk
