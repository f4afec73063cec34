// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The documents the client has opened, with the text the client holds,
// which is newer than the file on disk while it is being edited.

#include "lsp/text_positions.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace qel::lsp {

struct Document {
    std::string uri;
    // How a compile names it: the path of a "file:" URI, else the URI itself.
    std::string path;
    std::string text;  // UTF-8, as the client sends it
    int version = 0;
};

// The name a compile gives the document at `uri`.
std::string compileNameOf(const std::string& uri);

// Applies one entry of a didChange's contentChanges: a range and its new
// text, or the whole text when it has no range.  Throws json's exceptions
// on a malformed entry.
void applyChange(Document& document, const nlohmann::json& change, PositionEncoding encoding);

class Documents {
public:
    Document& open(const std::string& uri, std::string text, int version);
    void close(const std::string& uri) { m_documents.erase(uri); }
    Document* find(const std::string& uri);
    // The open document that a compile names `path`, if any.
    const Document* findByPath(const std::string& path) const;
    const std::map<std::string, Document>& all() const { return m_documents; }

private:
    std::map<std::string, Document> m_documents;  // by URI
};

}  // namespace qel::lsp
