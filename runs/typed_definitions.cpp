// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/typed_definitions.h"

#include "runs/memory_compile.h"

namespace qel {

namespace {

// Recognises typed "define" lines, cuts out their names, and keeps the latest line for each name.
// When a term is compiled, each kept line becomes a source in memory, placed after the files or
// the standard library.
constexpr std::string_view kDefineWord = "define";

}  // namespace

bool isDefineLine(const std::string& line) {
    // The size test comes before the index. "define" and "define _a" pass; "defined _a" and a line
    // with a leading space do not.
    return line.starts_with(kDefineWord) && (line.size() == kDefineWord.size() || line[kDefineWord.size()] == ' ' ||
                                             line[kDefineWord.size()] == '\t');
}

std::string definedName(const std::string& line) {
    const std::size_t start = line.find_first_not_of(" \t", kDefineWord.size());
    if (start == std::string::npos || line[start] != '_')
        return {};
    // For "define _id = x" the name starts at 7 and the blank after it is at 10, so three
    // characters, "_id", are taken.
    const std::size_t end = line.find_first_of(" \t=()/'\"", start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string typedSourceName(const std::string& name) { return "define " + name; }

TypedDefinitions withDefinition(const TypedDefinitions& typed, const std::string& name, const std::string& line) {
    TypedDefinitions out;
    // Redefining _a in the list _a, _b gives _b, _a: the entry moves to the end rather than being
    // replaced in place.
    for (const auto& entry : typed)
        if (entry.first != name)
            out.push_back(entry);
    out.emplace_back(name, line);
    return out;
}

TypedDefinitions typedDefinitions(const std::vector<std::string>& lines) {
    TypedDefinitions typed;
    for (const std::string& line : lines)
        typed = withDefinition(typed, definedName(line), line);
    return typed;
}

std::vector<vrk::RootSource> withTypedDefinitions(std::vector<vrk::RootSource> sources, const TypedDefinitions& typed,
                                                  const vrk::Options& options) {
    if (typed.empty())
        return sources;
    // Without files the term sees the standard library, typed definitions or not.
    if (sources.empty()) {
        const std::filesystem::path library = vrk::findStandardLibrary(options, compilerStandardDirs());
        // When no library is found the bare file name still goes in as a source. It carries no
        // text of its own, unlike the typed lines below.
        sources.push_back({library.empty() ? std::string("std.lcl") : library.generic_string(), std::nullopt,
                           vrk::RootSource::Role::Definitions});
    }
    for (const auto& [name, line] : typed)
        sources.push_back({typedSourceName(name), line, vrk::RootSource::Role::Definitions});
    return sources;
}

}  // namespace qel
