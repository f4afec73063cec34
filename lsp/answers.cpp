// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/answers.h"

#include "compiler/message_marks.h"
#include "compiler/source_lines.h"
#include "lsp/uri.h"

#include <algorithm>
#include <filesystem>

namespace qel::lsp {
namespace {

namespace fs = std::filesystem;

// Turns a position in an open document into the JSON that answers completion, hover, definition
// and symbol requests, and a check's messages into diagnostics. Requests at a position start with
// placeOf, which cuts out the line and converts the client's character to a byte offset; the scans
// then work in bytes, and spanRange converts back to client units. Hover and definition try an
// include first and a name second. No state is kept between calls: document, index and encoding
// come in with each one.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kCompletionFunction = 3;
constexpr int kSymbolModule = 2;
constexpr int kSymbolFunction = 12;

bool isNameByte(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

json toJson(Position p) { return {{"line", p.line}, {"character", p.character}}; }
json toJson(const Range& r) { return {{"start", toJson(r.start)}, {"end", toJson(r.end)}}; }

// The line of `at` and the byte offset of `at` in it.
struct Place {
    // A view, not a copy: a Place must not outlive the text it was cut from, or an edit of that
    // text.
    std::string_view line;
    std::size_t offset = 0;
    int lineNumber = 1;  // from 1
};

std::optional<Place> placeOf(const AnswerContext& context, Position at) {
    // The client counts lines from 0 and lineOf from 1. A line that is not found gives nullopt,
    // which the callers answer with null or an empty list.
    const std::optional<std::string_view> line = vrk::lineOf(context.document.text, at.line + 1);
    if (!line)
        return std::nullopt;
    return Place{*line, byteOffsetOf(*line, std::max(at.character, 0), context.encoding), at.line + 1};
}

// Byte offsets in the line, with end one past the last byte.
struct NameSpan {
    std::size_t start;
    std::size_t end;
};

// The "_name" that the place lies in or directly after.
std::optional<NameSpan> nameAround(const Place& place) {
    // Walks outwards from the place in both directions: in "(_foo x" the offsets 1 to 5 all give
    // start 1 and end 5, so a cursor directly after the name still finds it.
    std::size_t start = place.offset;
    while (start > 0 && isNameByte(place.line[start - 1]))
        --start;
    // With no name byte on either side, start and end meet, possibly at the line's end; the length
    // test below must come first so that line[start] is not read there. It also drops a lone "_".
    std::size_t end = place.offset;
    while (end < place.line.size() && isNameByte(place.line[end]))
        ++end;
    // The name begins at its first "_": "x_1" is no use of a definition.
    if (end - start < 2 || place.line[start] != '_')
        return std::nullopt;
    return NameSpan{start, end};
}

// Looks up the whole word around the place, not just the part before it. span is written once a
// name is found, even if the index has no definition for it, so it says nothing about success:
// callers must test the returned pointer.
const vrk::DefinitionSite* definitionAround(const AnswerContext& context, const Place& place, NameSpan& span) {
    const std::optional<NameSpan> name = nameAround(place);
    if (!name)
        return nullptr;
    span = *name;
    return vrk::findDefinition(context.index, std::string(place.line.substr(name->start, name->end - name->start)));
}

// The include of the document whose quoted file name holds the place.
const vrk::IncludeEntry* includeAround(const AnswerContext& context, const Place& place) {
    for (const vrk::IncludeEntry& include : context.index.includes) {
        // Line numbers repeat from file to file, so an include counts only when both its file and
        // its line match.
        if (include.file != context.document.path || include.namePos.line != place.lineNumber)
            continue;
        // Columns count from 1, and max keeps a column of 0 from wrapping round in the cast. The 2
        // below stands for the quotes, and the closed comparison accepts a cursor directly after
        // the closing one: column 9 and a name of 5 bytes match offsets 8 to 15.
        const auto start = static_cast<std::size_t>(std::max(include.namePos.column, 1) - 1);
        if (place.offset >= start && place.offset <= start + include.name.size() + 2)
            return &include;
    }
    return nullptr;
}

// Lines go back to counting from 0, and bytes become units of the client's encoding: in UTF-16 a
// two-byte "é" before the span counts as one.
Range spanRange(const AnswerContext& context, const Place& place, std::size_t start, std::size_t end) {
    return {{place.lineNumber - 1, unitsBefore(place.line, start, context.encoding)},
            {place.lineNumber - 1, unitsBefore(place.line, end, context.encoding)}};
}

std::string fileNameOf(const std::string& path) { return fs::path(path).filename().string(); }

// The window's hint for a definition: its text, then its file and line.
std::string whereText(const vrk::DefinitionSite& site) {
    return "(" + fileNameOf(site.file) + ", line " + std::to_string(site.namePos.line) + ")";
}

// The open document keeps the exact URI the client sent, since a rebuilt one could be spelled
// differently and look like another document.
std::string uriOfFile(const AnswerContext& context, const std::string& file) {
    if (file == context.document.path)
        return context.document.uri;
    std::error_code ec;
    // This overload reports failure through ec instead of throwing; the path is then used as
    // given.
    const fs::path absolute = fs::absolute(file, ec);
    return uriOfPath((ec ? fs::path(file) : absolute).lexically_normal().string());
}

// Without a newline, find gives npos and substr keeps the whole text.
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

json diagnosticsOf(const Document& document, const vrk::MemoryCompile& check, PositionEncoding encoding) {
    json list = json::array();
    // Ranges are computed against document.text, so the check must come from that same text. With
    // no marks the list is still sent, as an empty array, which in the protocol clears what the
    // client showed before.
    for (const vrk::MessageMark& mark : vrk::messageMarks(check, document.path, document.text)) {
        list.push_back({{"range", toJson(rangeOf(document.text, {mark.line, mark.column}, mark.length, encoding))},
                        {"severity", mark.kind == vrk::Message::Kind::Error ? kSeverityError : kSeverityWarning},
                        {"source", "vrk"},
                        {"message", asUtf8(mark.text)}});
    }
    return {{"uri", document.uri}, {"version", document.version}, {"diagnostics", std::move(list)}};
}

json completionsAt(const AnswerContext& context, Position at) {
    json items = json::array();
    const std::optional<Place> place = placeOf(context, at);
    if (!place)
        return items;
    // Unlike nameAround, this looks only to the left: the prefix ends at the cursor, and so does
    // the range the edit replaces.
    std::size_t start = place->offset;
    while (start > 0 && isNameByte(place->line[start - 1]))
        --start;
    const std::string_view prefix = place->line.substr(start, place->offset - start);
    if (prefix.empty() || prefix.front() != '_')
        return items;
    std::vector<const vrk::DefinitionSite*> offered;
    // The first site of a name in index order is kept and later ones are skipped, so a label
    // appears once.
    for (const vrk::DefinitionSite& site : context.index.definitions)
        if (site.name.starts_with(prefix) &&
            std::none_of(offered.begin(), offered.end(), [&](auto* o) { return o->name == site.name; }))
            offered.push_back(&site);
    // The names are distinct by now, so the order is the same on every call although std::sort is
    // not stable.
    std::sort(offered.begin(), offered.end(), [](auto* a, auto* b) { return a->name < b->name; });
    const Range replaced = spanRange(context, *place, start, place->offset);
    for (const vrk::DefinitionSite* site : offered)
        items.push_back({{"label", site->name},
                         {"kind", kCompletionFunction},
                         {"detail", asUtf8(site->text)},
                         {"documentation", whereText(*site)},
                         {"textEdit", {{"range", toJson(replaced)}, {"newText", site->name}}}});
    return items;
}

json hoverAt(const AnswerContext& context, Position at, bool markdown) {
    const std::optional<Place> place = placeOf(context, at);
    if (!place)
        return nullptr;
    std::string text;
    Range range;
    NameSpan span{};
    // Includes come first because a quoted file name such as "_a.lcl" also contains a word that
    // nameAround would accept.
    if (const vrk::IncludeEntry* include = includeAround(context, *place)) {
        // An empty target marks an include that was not resolved; hover explains it, while
        // definitionAt answers null.
        text = include->target.empty()
                   ? "Include file \"" + include->name + "\" not found (looked for " + include->lookedFor + ")"
                   : fs::path(include->target).lexically_normal().string();
        const auto start = static_cast<std::size_t>(include->namePos.column - 1);
        // The range takes in both quotes, and its end is capped so that spanRange is not asked for
        // bytes past the line.
        range = spanRange(context, *place, start, std::min(place->line.size(), start + include->name.size() + 2));
    } else if (const vrk::DefinitionSite* site = definitionAround(context, *place, span)) {
        text = markdown ? "```qel\n" + site->text + "\n```\n" + whereText(*site) : site->text + "\n" + whereText(*site);
        range = spanRange(context, *place, span.start, span.end);
    } else {
        return nullptr;
    }
    return {{"contents", {{"kind", markdown ? "markdown" : "plaintext"}, {"value", asUtf8(text)}}},
            {"range", toJson(range)}};
}

json definitionAt(const AnswerContext& context, Position at, const FileText& fileText) {
    const std::optional<Place> place = placeOf(context, at);
    if (!place)
        return nullptr;
    if (const vrk::IncludeEntry* include = includeAround(context, *place)) {
        if (include->target.empty())
            return nullptr;
        return {{"uri", uriOfFile(context, include->target)}, {"range", toJson(Range{})}};
    }
    NameSpan span{};
    const vrk::DefinitionSite* site = definitionAround(context, *place, span);
    if (!site)
        return nullptr;
    const int length = static_cast<int>(site->name.size());
    const std::optional<std::string> text = fileText(site->file);
    const Range range = text ? rangeOf(*text, site->namePos, length, context.encoding)
                             : Range{{site->namePos.line - 1, site->namePos.column - 1},
                                     {site->namePos.line - 1, site->namePos.column - 1 + length}};
    return {{"uri", uriOfFile(context, site->file)}, {"range", toJson(range)}};
}

json symbolsOf(const AnswerContext& context, bool hierarchical) {
    const std::string& text = context.document.text;
    struct Symbol {
        std::string name;
        std::string detail;
        int kind;
        vrk::SourcePos from;
        vrk::SourcePos to;
        vrk::SourcePos namePos;
        int nameLength;
    };
    std::vector<Symbol> found;
    // Sites in other files are left out, as their positions mean nothing in this document's text.
    for (const vrk::DefinitionSite& site : context.index.definitions)
        if (site.file == context.document.path)
            found.push_back({site.name, firstLine(site.text), kSymbolFunction, site.keywordPos, site.end, site.namePos,
                             static_cast<int>(site.name.size())});
    // A program has no name of its own, so its keyword serves as label and selection; 7 is the
    // length of "program".
    for (const vrk::ProgramSite& program : context.index.programs)
        if (program.file == context.document.path)
            found.push_back({"program", "", kSymbolModule, program.keywordPos, program.end, program.keywordPos, 7});
    // The loops above collect by kind; this restores source order, by line and then by column.
    std::stable_sort(found.begin(), found.end(), [](const Symbol& a, const Symbol& b) {
        return std::pair(a.from.line, a.from.column) < std::pair(b.from.line, b.from.column);
    });
    json symbols = json::array();
    for (const Symbol& symbol : found) {
        const Range whole{positionOf(text, symbol.from, context.encoding),
                          positionOf(text, symbol.to, context.encoding)};
        // The flat form has no place for detail or a selection range, so those go only into the
        // hierarchical one.
        if (hierarchical)
            symbols.push_back(
                {{"name", symbol.name},
                 {"detail", asUtf8(symbol.detail)},
                 {"kind", symbol.kind},
                 {"range", toJson(whole)},
                 {"selectionRange", toJson(rangeOf(text, symbol.namePos, symbol.nameLength, context.encoding))}});
        else
            symbols.push_back({{"name", symbol.name},
                               {"kind", symbol.kind},
                               {"location", {{"uri", context.document.uri}, {"range", toJson(whole)}}}});
    }
    return symbols;
}

}  // namespace qel::lsp
