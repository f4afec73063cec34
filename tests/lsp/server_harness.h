// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drives the server as a client would, with a clock of its own, and keeps
// what the server sends.

#include "lsp/server.h"
#include "lsp/uri.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qel::lsp::testing {

using nlohmann::json;

inline const std::filesystem::path kFixtures = LSP_TEST_FIXTURES;
inline const std::filesystem::path kLibrary = LSP_TEST_LIBRARY_DIR;

// The server's setup in the tests: the fixtures' library folder on the command line.
inline Server::Setup fixtureSetup() {
    Server::Setup setup;
    setup.library.commandLineDirs = {kFixtures / "library"};
    setup.standardDirs = {kLibrary};
    setup.version = "test";
    return setup;
}

inline std::string fixtureUri(const std::string& name) { return uriOfPath((kFixtures / name).string()); }

// `text` with ${FIXTURES}, ${LIB} and their URI forms ${FIXTURES_URI},
// ${LIB_URI} filled in.
std::string withPlaces(std::string text);

// Whether `actual` holds everything `expected` holds: the members of an
// expected object (others may be present), arrays element by element and of
// the same length, other values equal.  `where` tells the first difference.
bool covers(const json& expected, const json& actual, std::string& where);

class ServerHarness {
public:
    explicit ServerHarness(Server::Setup setup = fixtureSetup());

    // Sends initialize (with these capabilities and params merged in) and initialized.
    json initialize(json params = json::object());
    // A request's whole reply.
    json request(const std::string& method, json params);
    void notify(const std::string& method, json params);
    // Opens a file with its text from disk.
    void open(const std::filesystem::path& path, int version = 1);

    // The notifications of `method` sent since the last call, oldest first.
    std::vector<json> take(const std::string& method);
    void advance(std::chrono::milliseconds by) { m_now += by; }
    void runDue() { m_server.runDue(m_now); }

    Server& server() { return m_server; }
    Server::Clock::time_point now() const { return m_now; }

private:
    std::vector<json> m_sent;
    Server m_server;
    Server::Clock::time_point m_now{};
    int m_nextId = 1;
};

}  // namespace qel::lsp::testing
