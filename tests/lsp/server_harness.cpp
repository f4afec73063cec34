// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_harness.h"

#include <fstream>
#include <sstream>

namespace qel::lsp::testing {

// Drives a Server inside the test process and supplies the helpers that compare its answers.
// Whatever the server sends goes through a callback into m_sent; request picks its reply out of
// that list by id, and take removes messages by method, so each leaves the rest for later calls. A
// test calls initialize first, then open, then sends requests. withPlaces and covers prepare and
// check expected JSON.
std::string withPlaces(std::string text) {
    const std::pair<std::string, std::string> places[] = {
        {"${FIXTURES_URI}", uriOfPath(kFixtures.string())},
        {"${LIB_URI}", uriOfPath(kLibrary.string())},
        {"${FIXTURES}", kFixtures.string()},
        {"${LIB}", kLibrary.string()},
    };
    // The search resumes behind the inserted value, so a value that contained its own placeholder
    // could not loop forever.
    for (const auto& [name, value] : places)
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    return text;
}

// The check is one-sided: an object may hold more members than expected, but arrays need equal
// length and order, and other values must be equal. On failure, where gains its prefixes as the
// recursion returns, giving for instance "range: start: line: expected 3, got 4".
bool covers(const json& expected, const json& actual, std::string& where) {
    if (expected.is_object()) {
        if (!actual.is_object()) {
            where = "expected an object, got " + actual.dump();
            return false;
        }
        for (const auto& [key, value] : expected.items()) {
            if (!actual.contains(key)) {
                where = "no member " + key + " in " + actual.dump();
                return false;
            }
            if (!covers(value, actual[key], where)) {
                where = key + ": " + where;
                return false;
            }
        }
        return true;
    }
    if (expected.is_array()) {
        if (!actual.is_array() || actual.size() != expected.size()) {
            where = "expected " + std::to_string(expected.size()) + " elements, got " + actual.dump();
            return false;
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (!covers(expected[i], actual[i], where)) {
                where = "[" + std::to_string(i) + "]: " + where;
                return false;
            }
        return true;
    }
    if (expected != actual) {
        where = "expected " + expected.dump() + ", got " + actual.dump();
        return false;
    }
    return true;
}

// The callback captures this, so the harness must stay at the same address for as long as the
// server can send.
ServerHarness::ServerHarness(Server::Setup setup)
    : m_server(std::move(setup), [this](const json& message) { m_sent.push_back(message); }) {}

json ServerHarness::initialize(json params) {
    json merged = {{"processId", nullptr},
                   {"rootUri", uriOfPath(kFixtures.string())},
                   {"capabilities",
                    {{"textDocument",
                      {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}},
                       {"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}}};
    // Merging goes member by member, so a test can change one nested capability and keep the
    // others. A member passed as null is removed from the defaults.
    merged.merge_patch(params);
    json reply = request("initialize", merged);
    notify("initialized", json::object());
    return reply;
}

json ServerHarness::request(const std::string& method, json params) {
    const int id = m_nextId++;
    m_server.handle({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}}, m_now);
    // The reply must already have been sent when handle returns, as nothing here waits for it.
    for (auto it = m_sent.begin(); it != m_sent.end(); ++it)
        if (it->contains("id") && (*it)["id"] == id) {
            // Copied first, because erasing destroys the element the iterator refers to.
            json reply = *it;
            m_sent.erase(it);
            return reply;
        }
    // This failure does not stop the test; the caller goes on with a null value.
    ADD_FAILURE() << "no reply to " << method;
    return nullptr;
}

void ServerHarness::notify(const std::string& method, json params) {
    m_server.handle({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}, m_now);
}

void ServerHarness::open(const std::filesystem::path& path, int version) {
    // Binary mode keeps line endings and stray bytes as they are on disk, so positions in the
    // tests match the file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uriOfPath(path.string())}, {"languageId", "qel"}, {"version", version}, {"text", text.str()}}}});
}

std::vector<json> ServerHarness::take(const std::string& method) {
    std::vector<json> taken;
    for (auto it = m_sent.begin(); it != m_sent.end();) {
        // Replies have no "method" and compare as an empty string, so they stay queued.
        if (it->value("method", "") == method) {
            taken.push_back(*it);
            it = m_sent.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

}  // namespace qel::lsp::testing
