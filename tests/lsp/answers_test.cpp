// SPDX-License-Identifier: GPL-3.0-or-later
// The server's answers on the fixture files: one request each and the reply
// it must get, with the window's texts and places.

#include "server_harness.h"

#include <gtest/gtest.h>

namespace qel::lsp::testing {
namespace {

// Sends one request per table entry to a freshly started server and compares the reply with JSON
// written beside it. An Exchange names the fixture, the method, the cursor and the expected
// result; the parameterized test below turns it into a request after initializing the harness and
// opening that file. Expected texts carry placeholders such as ${LIB}, which withPlaces fills in
// before they are parsed, since real paths differ between machines. The comparison goes through
// covers, so an entry lists just the members it cares about.
struct Exchange {
    const char* what;
    const char* file;  // under the fixtures
    const char* method;
    // Line and character count from zero, as the protocol does. They go unused for documentSymbol,
    // whose entry fills them with 0.
    int line;
    int character;
    // The text "null" demands a null result and "[]" an empty array, while members left out of an
    // expected object are not checked.
    const char* result;  // JSON that the result must cover
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Exchange. It makes a failing case print its description instead of the raw bytes of the struct.
void PrintTo(const Exchange& e, std::ostream* out) { *out << e.what; }

class Answers : public ::testing::TestWithParam<Exchange> {};

// Each case builds its own harness, so no open document or queued message carries over from one
// entry to the next.
TEST_P(Answers, OnTheFixtures) {
    const Exchange& e = GetParam();
    ServerHarness client;
    client.initialize();
    client.open(kFixtures / e.file);
    json params = {{"textDocument", {{"uri", fixtureUri(e.file)}}}};
    // A documentSymbol request concerns the whole document and takes no position. The std::string
    // conversion matters: comparing two const char* would compare addresses.
    if (std::string(e.method) != "textDocument/documentSymbol")
        params["position"] = {{"line", e.line}, {"character", e.character}};
    const json reply = client.request(e.method, params);
    // This has to stop the test, because an error reply has no "result" and the const operator[]
    // below may not be used with a missing key.
    ASSERT_TRUE(reply.contains("result")) << reply.dump();
    std::string where;
    EXPECT_TRUE(covers(json::parse(withPlaces(e.result)), reply["result"], where)) << where;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, Answers,
    ::testing::Values(
        Exchange{"definition in an included library", "program/uses.lcp", "textDocument/definition", 2, 16,
                 R"j({"uri": "${FIXTURES_URI}/library/tools.lcl",
                     "range": {"start": {"line": 3, "character": 7}, "end": {"line": 3, "character": 13}}})j"},
        Exchange{"definition in the standard library", "program/standard.lcp", "textDocument/definition", 3, 9,
                 R"j({"uri": "${LIB_URI}/booleans.lcl",
                     "range": {"start": {"line": 5, "character": 7}, "end": {"line": 5, "character": 11}}})j"},
        Exchange{"definition in the file itself, from just after the name", "program/uses.lcp",
                 "textDocument/definition", 3, 13,
                 R"j({"uri": "${FIXTURES_URI}/program/uses.lcp",
                     "range": {"start": {"line": 2, "character": 7}, "end": {"line": 2, "character": 12}}})j"},
        Exchange{"definition of an include is its file", "program/uses.lcp", "textDocument/definition", 0, 12,
                 R"j({"uri": "${FIXTURES_URI}/library/tools.lcl",
                     "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}}})j"},
        Exchange{"no definition on a keyword", "program/uses.lcp", "textDocument/definition", 3, 2, "null"},
        Exchange{"no definition of a name defined nowhere", "program/broken.lcp", "textDocument/definition", 2, 37,
                 "null"},
        Exchange{"no definition behind an include that finds nothing", "program/standard.lcp",
                 "textDocument/definition", 1, 11, "null"},
        Exchange{"hover shows the definition, its file and line", "program/uses.lcp", "textDocument/hover", 2, 24,
                 R"j({"contents": {"kind": "markdown", "value":
                     "```qel\ndefine _twice = ~f x. f (f x)   // f applied twice\n```\n(tools.lcl, line 4)"},
                     "range": {"start": {"line": 2, "character": 22}, "end": {"line": 2, "character": 28}}})j"},
        Exchange{"hover after a comment with letters beyond ASCII", "program/broken.lcp", "textDocument/hover", 2, 32,
                 R"j({"range": {"start": {"line": 2, "character": 30}, "end": {"line": 2, "character": 33}}})j"},
        Exchange{"hover on an include names the file found", "program/uses.lcp", "textDocument/hover", 0, 9,
                 R"j({"contents": {"value": "${FIXTURES}/library/tools.lcl"},
                     "range": {"start": {"line": 0, "character": 8}, "end": {"line": 0, "character": 19}}})j"},
        Exchange{
            "hover on a missing include says where it was looked for", "program/standard.lcp", "textDocument/hover", 1,
            10,
            R"j({"contents": {"value": "Include file \"absent.lcl\" not found (looked for ${FIXTURES}/program/absent.lcl, ${FIXTURES}/library/absent.lcl, ${LIB}/absent.lcl)"}})j"},
        Exchange{"no hover on a variable", "program/broken.lcp", "textDocument/hover", 3, 16, "null"},
        Exchange{"completion of a name's start, with its definition", "program/uses.lcp", "textDocument/completion", 2,
                 18,
                 R"j([{"label": "_twice", "kind": 3, "detail": "define _twice = ~f x. f (f x)   // f applied twice",
                      "documentation": "(tools.lcl, line 4)",
                      "textEdit": {"newText": "_twice", "range": {"start": {"line": 2, "character": 15},
                                                                  "end": {"line": 2, "character": 18}}}}])j"},
        Exchange{"completion of a lone underscore offers every name once, sorted", "program/uses.lcp",
                 "textDocument/completion", 3, 15, R"j([{"label": "_four"}, {"label": "_id"}, {"label": "_twice"}])j"},
        Exchange{"no completion of a variable", "program/broken.lcp", "textDocument/completion", 3, 18, "[]"},
        Exchange{"symbols: the file's definitions and its program", "program/uses.lcp", "textDocument/documentSymbol",
                 0, 0,
                 R"j([{"name": "_four", "kind": 12, "detail": "define _four = _twice _twice",
                      "range": {"start": {"line": 2, "character": 0}, "end": {"line": 2, "character": 28}},
                      "selectionRange": {"start": {"line": 2, "character": 7}, "end": {"line": 2, "character": 12}}},
                     {"name": "program", "kind": 2,
                      "range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 17}}}])j"}));

}  // namespace
}  // namespace qel::lsp::testing
