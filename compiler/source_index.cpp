// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/source_index.h"

#include "compiler/includes.h"
#include "compiler/source_lines.h"

#include <sstream>

namespace vrk {
namespace {

// Loads a source and its includes the way a compile does, but keeps the messages to itself, and
// flattens the result into lists of definitions, includes and programs. indexSource() records the
// messages while loading, because the places searched for a missing include are recovered from the
// message text. File indexes become display names, so the lists can be used without the
// CompileUnit they came from.
std::string definitionText(const std::string& text, const Definition& definition) {
    const std::size_t start =
        lineStart(text, definition.keywordPos.line) + std::size_t(definition.keywordPos.column - 1);
    // Runs to the end of the line, so a ';' or comment after the term is kept.
    const std::size_t end = lineEnd(text, lineStart(text, definition.end.line));
    if (start >= text.size() || end <= start)
        return {};
    // Each line end, CR LF included, becomes one LF.
    std::string shown;
    for (std::size_t i = start; i < end; ++i) {
        // Drops the CR of a CR LF pair, whose LF is copied next; a lone CR becomes LF below.
        // "a\r\nb\rc" gives "a\nb\nc".
        if (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n')
            continue;
        shown += text[i] == '\r' ? '\n' : text[i];
    }
    return shown;
}

// A missing include's message says where it was looked for.
std::string lookedFor(const std::vector<Message>& messages, const IncludeSite& site, const std::string& file) {
    const std::string marker = "(looked for ";
    for (const Message& message : messages) {
        if (message.file != file || message.pos.line != site.namePos.line || message.pos.column != site.namePos.column)
            continue;
        std::size_t at = message.text.find(marker);
        // Cuts out what stands between the marker and the final ')': "x (looked for lib)" gives
        // "lib".
        if (at != std::string::npos)
            return message.text.substr(at + marker.size(), message.text.size() - at - marker.size() - 1);
    }
    return {};
}

}  // namespace

SourceIndex indexSource(const std::string& path, const std::string& text, const Options& options,
                        const std::vector<std::filesystem::path>& standardDirs) {
    std::ostringstream ignored;
    Diagnostics diagnostics(ignored, false);
    std::vector<Message> messages;
    diagnostics.recordInto(&messages);
    SearchPath search{options.libraryDirs, standardDirs};
    CompileUnit unit;
    // After too many errors, the index is built from whatever had reached `unit` by then.
    try {
        loadRoots({RootSource{path, text, RootSource::Role::Program}}, search, false, unit, diagnostics);
    } catch (const TooManyErrors&) {
    }
    SourceIndex index;
    for (const Definition& definition : unit.definitions) {
        const SourceFile& file = unit.files[definition.file];
        index.definitions.push_back({definition.name, file.displayName, definition.pos,
                                     definitionText(*file.text, definition), definition.keywordPos, definition.end});
    }
    for (const IncludeSite& site : unit.includes) {
        const std::string& includer = unit.files[site.file].displayName;
        IncludeEntry entry{includer, site.namePos, site.name, {}, {}};
        // A negative target means that no file was found; either the target or the places searched
        // is filled in, not both.
        if (site.target >= 0)
            entry.target = unit.files[site.target].displayName;
        else
            entry.lookedFor = lookedFor(messages, site, includer);
        index.includes.push_back(std::move(entry));
    }
    for (const ProgramItem& program : unit.programs)
        index.programs.push_back({unit.files[program.file].displayName, program.pos, program.end});
    return index;
}

// Takes the first match, as the resolver does for duplicates. The pointer is into `index` and
// lasts only as long as its definitions stay unchanged.
const DefinitionSite* findDefinition(const SourceIndex& index, const std::string& name) {
    for (const DefinitionSite& site : index.definitions)
        if (site.name == name)
            return &site;
    return nullptr;
}

}  // namespace vrk
