// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/documents.h"

#include "lsp/uri.h"

#include <algorithm>
#include <filesystem>

namespace qel::lsp {

// Keeps the client's open documents by URI and edits their text as changes arrive. Each document
// also stores the name a compile uses for it, set on opening, so that findByPath can lead from
// that name back to the open text. Changes must be applied in the order sent, as each range is
// resolved against the text left by the one before.
std::string compileNameOf(const std::string& uri) {
    const std::optional<std::string> path = pathOfUri(uri);
    return path ? std::filesystem::path(*path).lexically_normal().string() : uri;
}

void applyChange(Document& document, const nlohmann::json& change, PositionEncoding encoding) {
    const std::string& text = change.at("text").get_ref<const std::string&>();
    if (!change.contains("range")) {
        document.text = text;
        return;
    }
    const nlohmann::json& range = change.at("range");
    const auto positionIn = [&](const char* key) {
        const nlohmann::json& p = range.at(key);
        return offsetOf(document.text, {p.at("line").get<int>(), p.at("character").get<int>()}, encoding);
    };
    const std::size_t start = positionIn("start");
    // An end before the start is raised to it, so the length cannot wrap and the change becomes an
    // insertion.
    const std::size_t end = std::max(start, positionIn("end"));
    document.text.replace(start, end - start, text);
}

Document& Documents::open(const std::string& uri, std::string text, int version) {
    Document& document = m_documents[uri];
    // Opening a URI again replaces its whole entry.
    document = Document{uri, compileNameOf(uri), std::move(text), version};
    return document;
}

Document* Documents::find(const std::string& uri) {
    const auto it = m_documents.find(uri);
    return it == m_documents.end() ? nullptr : &it->second;
}

const Document* Documents::findByPath(const std::string& path) const {
    for (const auto& [uri, document] : m_documents)
        if (document.path == path)
            return &document;
    return nullptr;
}

}  // namespace qel::lsp
