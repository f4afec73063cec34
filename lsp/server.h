// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The language server: takes the client's messages one at a time and sends
// its replies and notifications through `send`.  Checks after an edit wait
// until the text has been still for the delay; the caller asks when the
// next one is due and runs it then, so the server needs no thread or clock
// of its own.  It reads files but never writes one.

#include "compiler/options.h"
#include "compiler/source_index.h"
#include "lsp/documents.h"
#include "lsp/library_path.h"
#include "lsp/text_positions.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel::lsp {

using nlohmann::json;

class Server {
public:
    using Clock = std::chrono::steady_clock;
    using Send = std::function<void(const json&)>;

    struct Setup {
        LibrarySettings library;
        std::chrono::milliseconds delay{500};
        std::vector<std::filesystem::path> standardDirs;
        std::string version;  // for serverInfo
    };

    Server(Setup setup, Send send);
    ~Server();

    void handle(const json& message, Clock::time_point now);
    // A message that could not be read; answered with a parse error.
    void handleUnreadable(const std::string& problem);
    // Runs the checks that are due at `now`.
    void runDue(Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;

    bool exited() const { return m_exited; }
    // 0 after shutdown and exit, 1 when the client exited without shutdown.
    int exitStatus() const { return m_shutDown ? 0 : 1; }

private:
    struct RequestError;
    using Handler = json (Server::*)(const json& params);

    void handleRequest(const json& id, const std::string& method, const json& params);
    void handleNotification(const std::string& method, const json& params, Clock::time_point now);
    void reply(const json& id, json result);
    void replyError(const json& id, int code, const std::string& text);

    json initialize(const json& params);
    json shutdown(const json& params);
    json completion(const json& params);
    json hover(const json& params);
    json definition(const json& params);
    json documentSymbol(const json& params);

    void didOpen(const json& params);
    void didChange(const json& params, Clock::time_point now);
    void didClose(const json& params);
    void changedOnDisk();
    void takeClientSettings(const json& settings);

    // The document a request names: the open one, else the file read from disk.
    const Document& requestedDocument(const json& params);
    Position requestedPosition(const json& params) const;
    const vrk::SourceIndex& indexOf(const Document& document);
    vrk::Options compileOptionsFor(const Document& document) const;
    std::optional<std::string> fileText(const std::string& path) const;
    void check(const Document& document);

    Setup m_setup;
    Send m_send;
    Documents m_documents;
    std::optional<Document> m_unopened;              // the last document a request named without opening it
    std::map<std::string, Clock::time_point> m_due;  // checks waiting for the text to be still, by URI
    std::map<std::string, std::unique_ptr<vrk::SourceIndex>> m_indexes;  // of the current texts, by URI
    std::filesystem::path m_root;  // relative library folders of the client count from here
    PositionEncoding m_encoding = PositionEncoding::Utf16;
    bool m_markdownHover = false;
    bool m_hierarchicalSymbols = false;
    bool m_initialized = false;
    bool m_shutDown = false;
    bool m_exited = false;
};

}  // namespace qel::lsp
