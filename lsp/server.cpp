// SPDX-License-Identifier: GPL-3.0-or-later
#include "lsp/server.h"

#include "compiler/check.h"
#include "compiler/source_index.h"
#include "core/file_access.h"
#include "lsp/answers.h"
#include "lsp/uri.h"

#include <algorithm>

namespace qel::lsp {
namespace {

namespace fs = std::filesystem;

// The error codes of JSON-RPC and of the protocol.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// Announced in initialize as the way edits arrive: the client sends only the changed parts, which
// is why didChange applies a list of changes to the text it holds.
constexpr int kSyncIncremental = 2;

// Larger sources are refused by the compiler too.
constexpr std::size_t kMaxSourceBytes = std::size_t(256) << 20;

// A member of a settings object, whether it stands under "qelwright" or at the top.
const json& ourSettings(const json& settings) {
    // A nested "qelwright" object wins; if it is absent or no object, the whole value is used as
    // it is, null included. The result refers into the argument, so it lives no longer than that
    // does.
    if (settings.is_object())
        if (const auto nested = settings.find("qelwright"); nested != settings.end() && nested->is_object())
            return *nested;
    return settings;
}

bool listHas(const json& object, const json::json_pointer& pointer, const std::string& value) {
    // at() throws on a path that is not there, so contains() is asked first. A missing path and a
    // value that is no list both count as "not offered".
    if (!object.contains(pointer))
        return false;
    const json& list = object.at(pointer);
    return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

// Thrown by the request methods and turned into an error reply by handleRequest. It does not
// derive from std::exception, so it needs a catch clause of its own there.
struct Server::RequestError {
    int code;
    std::string text;
};

Server::Server(Setup setup, Send send) : m_setup(std::move(setup)), m_send(std::move(send)) {
    std::error_code ec;
    // The error_code overload does not throw: if the working folder cannot be found, the root is
    // left empty. initialize replaces this value when the client names a root.
    m_root = fs::current_path(ec);
}

Server::~Server() = default;

// Sorts a message by its members: a method with a usable id is a request and gets a reply, a
// method without any id is a notification and gets none.
void Server::handle(const json& message, Clock::time_point now) {
    if (!message.is_object()) {
        replyError(nullptr, kInvalidRequest, "a message must be a JSON object");
        return;
    }
    const auto method = message.find("method");
    const auto id = message.find("id");
    // An id that is present but unusable, such as null or 1.5, leaves hasId false while `id` is
    // still found. The last branch below relies on that difference to refuse the message rather
    // than take it for a notification.
    const bool hasId = id != message.end() && (id->is_number_integer() || id->is_string());
    if (method == message.end() || !method->is_string()) {
        if (!hasId && !message.contains("result") && !message.contains("error"))
            replyError(nullptr, kInvalidRequest, "a message without a method");
        return;  // otherwise an answer to a request of ours, and the server sends none
    }
    // Absent params become an empty object, so the methods can look up members at once; a member
    // they require then fails in at() as malformed params.
    const json params = message.value("params", json::object());
    if (hasId)
        handleRequest(*id, method->get<std::string>(), params);
    else if (id == message.end())
        handleNotification(method->get<std::string>(), params, now);
    else
        replyError(nullptr, kInvalidRequest, "a request id must be a number or a string");
}

void Server::handleUnreadable(const std::string& problem) { replyError(nullptr, kParseError, problem); }

void Server::handleRequest(const json& id, const std::string& method, const json& params) {
    // Built once, on the first request. A method added here must also be announced in the
    // capabilities that initialize returns, or clients will not know to ask for it.
    static const std::map<std::string, Handler> handlers = {
        {"initialize", &Server::initialize},
        {"shutdown", &Server::shutdown},
        {"textDocument/completion", &Server::completion},
        {"textDocument/hover", &Server::hover},
        {"textDocument/definition", &Server::definition},
        {"textDocument/documentSymbol", &Server::documentSymbol},
    };
    // The state is tested before the name, so before initialization even an unknown method gets
    // this error, and after shutdown even "initialize" is refused.
    if (!m_initialized && method != "initialize")
        return replyError(id, kServerNotInitialized, "the server has not been initialized");
    if (m_shutDown)
        return replyError(id, kInvalidRequest, "the server has been shut down");
    const auto handler = handlers.find(method);
    if (handler == handlers.end())
        return replyError(id, kMethodNotFound, "no method " + method);
    try {
        // The method runs as an argument of reply, so it has finished before anything is sent; if
        // it throws, the client gets an error in place of a result.
        reply(id, (this->*(handler->second))(params));
    } catch (const RequestError& error) {
        replyError(id, error.code, error.text);
    } catch (const json::exception& error) {
        // json::exception derives from std::exception, so this clause has to stand before the
        // general one, or malformed params would be reported as internal errors.
        replyError(id, kInvalidParams, std::string("malformed params: ") + error.what());
    } catch (const std::exception& error) {
        replyError(id, kInternalError, error.what());
    }
}

void Server::handleNotification(const std::string& method, const json& params, Clock::time_point now) {
    // Tested before the state check below, so that a client can end the server at any time, even
    // before initialize. exitStatus then tells whether shutdown came first.
    if (method == "exit") {
        m_exited = true;
        return;
    }
    if (!m_initialized || m_shutDown)
        return;
    try {
        if (method == "textDocument/didOpen")
            didOpen(params);
        else if (method == "textDocument/didChange")
            didChange(params, now);
        else if (method == "textDocument/didClose")
            didClose(params);
        else if (method == "textDocument/didSave" || method == "workspace/didChangeWatchedFiles")
            changedOnDisk();
        else if (method == "workspace/didChangeConfiguration") {
            // The library folders and warnings are inputs of every compile, so new settings make
            // the old diagnostics and indexes stale, just as changed files do.
            takeClientSettings(params.value("settings", json()));
            changedOnDisk();
        }
    } catch (const std::exception&) {
        // A malformed notification gets no answer; it changes nothing.
    }
}

void Server::reply(const json& id, json result) {
    // Each inner pair starts with a string, which makes the JSON library build an object and not
    // an array. A null result is still sent as a "result" member.
    m_send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// `id` is null when the message was unreadable or had no usable id, since there is then no request
// to name.
void Server::replyError(const json& id, int code, const std::string& text) {
    m_send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", text}}}});
}

// ---- requests ----

json Server::initialize(const json& params) {
    if (m_initialized)
        throw RequestError{kInvalidRequest, "the server is already initialized"};
    // value() returns a temporary; binding it to a const reference keeps it alive to the end of
    // the method.
    const json& capabilities = params.value("capabilities", json::object());
    // UTF-8 is taken whenever offered, as its units are bytes like the compiler's columns. UTF-32
    // is taken only if UTF-16 is not in the list: an offer of utf-32 and utf-16 leaves the
    // default, UTF-16.
    if (listHas(capabilities, "/general/positionEncodings"_json_pointer, "utf-8"))
        m_encoding = PositionEncoding::Utf8;
    else if (!listHas(capabilities, "/general/positionEncodings"_json_pointer, "utf-16") &&
             listHas(capabilities, "/general/positionEncodings"_json_pointer, "utf-32"))
        m_encoding = PositionEncoding::Utf32;
    m_markdownHover = listHas(capabilities, "/textDocument/hover/contentFormat"_json_pointer, "markdown");
    const json::json_pointer hierarchy("/textDocument/documentSymbol/hierarchicalDocumentSymbolSupport");
    m_hierarchicalSymbols = capabilities.contains(hierarchy) && capabilities.at(hierarchy).is_boolean() &&
                            capabilities.at(hierarchy).get<bool>();

    std::optional<std::string> root;
    // The root comes from the first workspace folder, else rootUri, else rootPath. A folder whose
    // URI has no file path leaves `root` empty, so the next source is tried.
    if (const auto folders = params.find("workspaceFolders");
        folders != params.end() && folders->is_array() && !folders->empty() && folders->front().is_object())
        root = pathOfUri(folders->front().value("uri", ""));
    if (!root && params.contains("rootUri") && params["rootUri"].is_string())
        root = pathOfUri(params["rootUri"].get<std::string>());
    if (!root && params.contains("rootPath") && params["rootPath"].is_string())
        root = params["rootPath"].get<std::string>();
    // rootPath may be an empty string; the working folder found by the constructor then stays.
    if (root && !root->empty())
        m_root = *root;
    // Has to follow the choice of m_root, because relative folders in the settings count from it.
    // The flag is set last: if reading the settings throws, the server stays uninitialized and the
    // client may send initialize again.
    takeClientSettings(params.value("initializationOptions", json()));
    m_initialized = true;

    return {{"capabilities",
             {{"positionEncoding", encodingName(m_encoding)},
              {"textDocumentSync", {{"openClose", true}, {"change", kSyncIncremental}, {"save", true}}},
              {"completionProvider", {{"triggerCharacters", {"_"}}, {"resolveProvider", false}}},
              {"hoverProvider", true},
              {"definitionProvider", true},
              {"documentSymbolProvider", true}}},
            {"serverInfo", {{"name", "qel-lsp"}, {"version", m_setup.version}}}};
}

json Server::shutdown(const json&) {
    // From here on requests are refused and notifications other than exit ignored. Dropping the
    // waiting checks keeps runDue from sending diagnostics after the reply.
    m_shutDown = true;
    m_due.clear();
    return nullptr;
}

json Server::completion(const json& params) {
    // The reference points into the open documents or to m_unopened, and stays good for this
    // request because nothing is opened, closed or replaced before the answer is built.
    const Document& document = requestedDocument(params);
    return completionsAt({document, indexOf(document), m_encoding}, requestedPosition(params));
}

json Server::hover(const json& params) {
    const Document& document = requestedDocument(params);
    return hoverAt({document, indexOf(document), m_encoding}, requestedPosition(params), m_markdownHover);
}

json Server::definition(const json& params) {
    const Document& document = requestedDocument(params);
    // A definition may lie in another file. Its text is fetched through fileText, so that places
    // in a file open in the client are counted in the edited text, not in the saved one.
    return definitionAt({document, indexOf(document), m_encoding}, requestedPosition(params),
                        [this](const std::string& path) { return fileText(path); });
}

json Server::documentSymbol(const json& params) {
    const Document& document = requestedDocument(params);
    return symbolsOf({document, indexOf(document), m_encoding}, m_hierarchicalSymbols);
}

// ---- notifications ----

void Server::didOpen(const json& params) {
    const json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    // An index may be left from requests that read this file from disk before it was opened, and
    // the client's text can differ from that.
    m_indexes.erase(uri);
    m_due.erase(uri);
    // Opening checks at once, without the delay that edits get.
    check(m_documents.open(uri, item.at("text").get<std::string>(), item.value("version", 0)));
}

void Server::didChange(const json& params, Clock::time_point now) {
    const json& item = params.at("textDocument");
    Document* document = m_documents.find(item.at("uri").get<std::string>());
    if (!document)
        return;
    // Each change counts its positions in the text left by the one before, so the order of the
    // list must be kept.
    for (const json& change : params.at("contentChanges"))
        applyChange(*document, change, m_encoding);
    if (const auto version = item.find("version"); version != item.end() && version->is_number_integer())
        document->version = version->get<int>();
    // The index describes the old text; the next request that needs one builds it anew.
    m_indexes.erase(document->uri);
    // Every edit overwrites the waiting time. With a delay of 500 ms, edits at 0 and 300 ms give
    // one check, at 800 ms.
    m_due[document->uri] = now + m_setup.delay;
}

void Server::didClose(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (!m_documents.find(uri))
        return;
    m_documents.close(uri);
    m_indexes.erase(uri);
    m_due.erase(uri);
    // The client shows diagnostics until they are replaced, so an empty list is sent to clear
    // those of the closed document.
    m_send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

// Files that open documents include may have changed: every open document
// is checked again at once.
void Server::changedOnDisk() {
    // All indexes go, also those of unopened files, since any of them may rest on an included file
    // that changed. Waiting checks are dropped because the loop below does their work now.
    m_indexes.clear();
    m_due.clear();
    for (const auto& [uri, document] : m_documents.all())
        check(document);
}

void Server::takeClientSettings(const json& settings) {
    // m_setup.library is what compileOptionsFor reads, so the settings count from the next check
    // or index on.
    readClientSettings(ourSettings(settings), m_root, m_setup.library);
}

// ---- checks ----

void Server::runDue(Clock::time_point now) {
    // The URIs are collected first, because erasing an entry of m_due while looping over it would
    // invalidate the loop's iterator.
    std::vector<std::string> due;
    for (const auto& [uri, when] : m_due)
        if (when <= now)
            due.push_back(uri);
    for (const std::string& uri : due) {
        m_due.erase(uri);
        if (const Document* document = m_documents.find(uri))
            check(*document);
    }
}

std::optional<Server::Clock::time_point> Server::nextDue() const {
    std::optional<Clock::time_point> next;
    // The map is ordered by URI, not by time, so the earliest entry has to be searched for.
    for (const auto& [uri, when] : m_due)
        if (!next || when < *next)
            next = when;
    return next;
}

// Shared by check and indexOf, so that diagnostics and answers come from the same library folders
// and warnings. The folders depend on the document's own path.
vrk::Options Server::compileOptionsFor(const Document& document) const {
    vrk::Options options;
    options.source = document.path;
    options.libraryDirs = libraryDirsFor(m_setup.library, document.path);
    options.warnings = m_setup.library.warnings;
    return options;
}

void Server::check(const Document& document) {
    // Compiles the text held in memory, so unsaved edits are checked. The result is sent and not
    // kept; indexes are built separately, when a request asks for one.
    const vrk::MemoryCompile result =
        vrk::checkSource(document.path, document.text, compileOptionsFor(document), m_setup.standardDirs);
    m_send({{"jsonrpc", "2.0"},
            {"method", "textDocument/publishDiagnostics"},
            {"params", diagnosticsOf(document, result, m_encoding)}});
}

// ---- what requests refer to ----

const Document& Server::requestedDocument(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    if (const Document* document = m_documents.find(uri))
        return *document;
    const std::string path = compileNameOf(uri);
    // The file is read again on each request, which is how a change on disk is noticed without a
    // notification from the client.
    const files::ReadResult file = files::readRegularFile(path, kMaxSourceBytes);
    if (file.status != files::ReadStatus::Ok)
        throw RequestError{kInvalidParams, "the document " + uri + " is neither open nor readable"};
    // One unopened document is remembered. While URI and bytes stay the same, its index is used
    // again; otherwise both are replaced, which ends the life of the document returned earlier.
    if (!m_unopened || m_unopened->uri != uri || m_unopened->text != file.bytes) {
        m_unopened = Document{uri, path, file.bytes, 0};
        m_indexes.erase(uri);
    }
    return *m_unopened;
}

Position Server::requestedPosition(const json& params) const {
    const json& position = params.at("position");
    // A missing or non-numeric member throws and is answered as malformed params. The numbers are
    // not checked for range here.
    return {position.at("line").get<int>(), position.at("character").get<int>()};
}

const vrk::SourceIndex& Server::indexOf(const Document& document) {
    // The key is the URI alone, so whoever changes a text must erase its entry. operator[] leaves
    // an empty pointer for a new URI; if indexing throws, it stays empty and the next request
    // tries again.
    std::unique_ptr<vrk::SourceIndex>& index = m_indexes[document.uri];
    if (!index)
        index = std::make_unique<vrk::SourceIndex>(
            vrk::indexSource(document.path, document.text, compileOptionsFor(document), m_setup.standardDirs));
    return *index;
}

std::optional<std::string> Server::fileText(const std::string& path) const {
    // Open documents are looked up by a normalized name: "/a/b/../c" becomes "/a/c". This works on
    // the letters of the path only and follows no symbolic links, so the read below uses the path
    // as given.
    const std::string name = fs::path(path).lexically_normal().string();
    if (const Document* document = m_documents.findByPath(name))
        return document->text;
    const files::ReadResult file = files::readRegularFile(path, kMaxSourceBytes);
    if (file.status != files::ReadStatus::Ok)
        return std::nullopt;
    return file.bytes;
}

}  // namespace qel::lsp
