// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The server's answers about one document, as protocol values: its
// diagnostics from a check, and from its source index the completions,
// hover, definition and symbols at a place.  The texts and places are those
// of the window's editor.

#include "compiler/check.h"
#include "compiler/source_index.h"
#include "lsp/documents.h"
#include "lsp/text_positions.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace qel::lsp {

using nlohmann::json;

// The text of a file that an answer points into (an open document's, else
// the file's on disk); nullopt when it cannot be read.
using FileText = std::function<std::optional<std::string>(const std::string& path)>;

struct AnswerContext {
    const Document& document;
    const vrk::SourceIndex& index;
    PositionEncoding encoding = PositionEncoding::Utf16;
};

// The params of textDocument/publishDiagnostics for a check of the document.
json diagnosticsOf(const Document& document, const vrk::MemoryCompile& check, PositionEncoding encoding);

// CompletionItem[] for the "_name" before `at`; empty when the word there
// does not begin with "_".
json completionsAt(const AnswerContext& context, Position at);

// A Hover, or null: the definition of the name at `at`, or where the include
// there leads.
json hoverAt(const AnswerContext& context, Position at, bool markdown);

// A Location, or null: the definition of the name at `at`, or the file that
// the include there reads.
json definitionAt(const AnswerContext& context, Position at, const FileText& fileText);

// DocumentSymbol[] (or SymbolInformation[] when the client wants no
// hierarchy): the document's own definitions and its program.
json symbolsOf(const AnswerContext& context, bool hierarchical);

}  // namespace qel::lsp
