// SPDX-License-Identifier: GPL-3.0-or-later
// The server over a session: diagnostics when a document opens and once
// its text has been still, the include path from each of its sources, the
// position encodings, and the protocol's lifecycle and errors.

#include "core/workspace_file.h"
#include "server_harness.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qel::lsp::testing {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Takes the whole notification as the harness's take returns it, not its params. Indexing a const
// json by an absent key is undefined in nlohmann, so both members must be there.
json diagnosticsIn(const json& notification) { return notification["params"]["diagnostics"]; }

// Joins the messages in the order published, each ended by a newline, so an empty result means
// that the list held no diagnostics at all.
std::string messagesOf(const json& notification) {
    std::string text;
    for (const json& d : diagnosticsIn(notification))
        text += d["message"].get<std::string>() + "\n";
    return text;
}

// Lines and characters count from zero and the end is exclusive, as the protocol has it. Equal
// start and end make an empty range, which an edit uses to insert.
json rangeOf(int line, int character, int endLine, int endCharacter) {
    return {{"start", {{"line", line}, {"character", character}}},
            {"end", {{"line", endLine}, {"character", endCharacter}}}};
}

// The params of a didChange with these contentChanges.
json changed(const std::string& uri, int version, std::vector<json> changes) {
    // The vector becomes a JSON array even when it holds a single change.
    return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}};
}

// A change of one part of the text. A change without a range, as EditsCountInCodeUnits sends last,
// replaces the whole document.
json edit(json range, const std::string& text) { return {{"range", std::move(range)}, {"text", text}}; }

// The places are filled in before parsing because they stand inside the JSON's strings. A mismatch
// is reported through EXPECT, so the calling test goes on.
void expectCovers(const std::string& expected, const json& actual) {
    std::string where;
    EXPECT_TRUE(covers(json::parse(withPlaces(expected)), actual, where)) << where;
}

TEST(Diagnostics, OnOpenWithTheWindowsTextsAndPlaces) {
    ServerHarness client;
    client.initialize();
    // Version 7 differs from the harness's default of 1, so the version in the notification must
    // come from this opening.
    client.open(kFixtures / "program/broken.lcp", 7);
    const std::vector<json> published = client.take("textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 1u);
    // An error inside an included file is published under the including document, at the include:
    // characters 8 to 20 are the 12 of "broken.lcl" with its quotes. Ends are exclusive: _missing
    // has 8 characters and runs from 34 to 42.
    expectCovers(R"j({"uri": "${FIXTURES_URI}/program/broken.lcp", "version": 7, "diagnostics": [
        {"severity": 1, "source": "vrk",
         "message": "in the included file ${FIXTURES}/library/broken.lcl (2,19): error: unknown definition _nowhere",
         "range": {"start": {"line": 1, "character": 8}, "end": {"line": 1, "character": 20}}},
        {"severity": 1, "message": "error: unknown definition _missing",
         "range": {"start": {"line": 2, "character": 34}, "end": {"line": 2, "character": 42}}},
        {"severity": 2, "message": "warning: free variable free (bound by no lambda)",
         "range": {"start": {"line": 3, "character": 15}, "end": {"line": 3, "character": 19}}}]})j",
                 published[0]["params"]);
}

TEST(Diagnostics, AfterAnEditOnceTheTextHasBeenStill) {
    ServerHarness client;
    client.initialize();
    client.open(kFixtures / "program/uses.lcp");
    // Taking the notification of the opening also removes it, so the later calls see only what the
    // edits cause.
    ASSERT_EQ(diagnosticsIn(client.take("textDocument/publishDiagnostics").at(0)).size(), 0u);
    const std::string uri = fixtureUri("program/uses.lcp");
    const auto insert = [&](int version, int character, const char* text) {
        client.notify("textDocument/didChange",
                      changed(uri, version, {edit(rangeOf(3, character, 3, character), text)}));
    };
    insert(2, 17, " _x");  // "program _four _id _x"
    client.advance(milliseconds(300));
    insert(3, 20, "y");  // "_xy"
    // The second edit restarts the wait. Counted from the first edit, only 200 of the 500
    // milliseconds would be left here.
    EXPECT_EQ(client.server().nextDue(), client.now() + milliseconds(500));
    // Advancing only moves the harness's clock; the check happens in runDue. At 499 milliseconds
    // nothing may be sent, one more reaches the deadline exactly.
    client.advance(milliseconds(499));
    client.runDue();
    EXPECT_TRUE(client.take("textDocument/publishDiagnostics").empty());
    client.advance(milliseconds(1));
    client.runDue();
    const std::vector<json> published = client.take("textDocument/publishDiagnostics");
    // Two edits lead to one check, of the last version. The line was 17 characters long, so " _x"
    // puts the name at 18, and with the "y" it ends at 21.
    ASSERT_EQ(published.size(), 1u);
    expectCovers(R"j({"version": 3, "diagnostics": [{"message": "error: unknown definition _xy",
        "range": {"start": {"line": 3, "character": 18}, "end": {"line": 3, "character": 21}}}]})j",
                 published[0]["params"]);
    // With the check done nothing is left waiting, so there is no next due time.
    EXPECT_FALSE(client.server().nextDue());
}

TEST(Diagnostics, ClosingClearsThemAndSavingChecksEveryOpenDocumentAgain) {
    const fs::path dir = fs::path(::testing::TempDir()) / "lsp-save";
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the server reads it.
    const auto write = [&](const char* name, const char* text) { std::ofstream(dir / name) << text; };
    write("lib.lcl", "define _a = _nothing\n");
    write("prog.lcp", "include \"lib.lcl\"\nprogram _a\n");
    ServerHarness client;
    client.initialize();
    client.open(dir / "prog.lcp");
    EXPECT_EQ(diagnosticsIn(client.take("textDocument/publishDiagnostics").at(0)).size(), 1u);
    write("lib.lcl", "define _a = ~x. x\n");
    // The saved file is the library, which the client never opened; the open program that includes
    // it is checked again. The clock is not advanced, so a save does not wait as an edit does.
    client.notify("textDocument/didSave", {{"textDocument", {{"uri", uriOfPath((dir / "lib.lcl").string())}}}});
    std::vector<json> published = client.take("textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 1u);
    // The empty list has to be sent, since a client keeps the old diagnostics until a new list for
    // the document arrives.
    EXPECT_EQ(diagnosticsIn(published[0]).size(), 0u);

    client.notify("textDocument/didClose", {{"textDocument", {{"uri", uriOfPath((dir / "prog.lcp").string())}}}});
    published = client.take("textDocument/publishDiagnostics");
    ASSERT_EQ(published.size(), 1u);
    // Compared whole instead of through covers, so an additional member such as a version would
    // fail here.
    EXPECT_EQ(published[0]["params"],
              json({{"uri", uriOfPath((dir / "prog.lcp").string())}, {"diagnostics", json::array()}}));
}

// ---- the include path ----

std::string checkedWith(Server::Setup setup, const json& initialize, const fs::path& file) {
    // Each call has a server of its own, so neither settings nor open documents carry over between
    // the cases.
    ServerHarness client(std::move(setup));
    client.initialize(initialize);
    client.open(file);
    // at(0) throws when nothing was published, so an empty result stands for a check without
    // findings, not for a missing one.
    return messagesOf(client.take("textDocument/publishDiagnostics").at(0));
}

// Only the command line's folders are taken out; the standard folders stay. tools.lcl must then
// come from the client's options or a workspace.
Server::Setup withoutLibraryPath() {
    Server::Setup setup = fixtureSetup();
    setup.library.commandLineDirs.clear();
    return setup;
}

TEST(IncludePath, FromTheCommandLineTheClientOrAWorkspaceBesideTheFile) {
    const fs::path uses = kFixtures / "program/uses.lcp";
    EXPECT_EQ(checkedWith(fixtureSetup(), json::object(), uses), "");
    EXPECT_NE(checkedWith(withoutLibraryPath(), json::object(), uses).find("include file \"tools.lcl\" not found"),
              std::string::npos);
    // Relative folders of the client count from its root.
    EXPECT_EQ(checkedWith(withoutLibraryPath(), {{"initializationOptions", {{"libraryPath", "nowhere:library"}}}},
                          uses),
              "");
    // The same setting nested under "qelwright", and as an array instead of one string with
    // colons. The case after it uses the key includePath.
    EXPECT_EQ(checkedWith(withoutLibraryPath(),
                          {{"initializationOptions", {{"qelwright", {{"libraryPath", json::array({"library"})}}}}}},
                          uses),
              "");
    EXPECT_EQ(checkedWith(withoutLibraryPath(), {{"initializationOptions", {{"includePath", "library"}}}}, uses), "");

    const fs::path dir = fs::path(::testing::TempDir()) / "lsp-workspace";
    fs::create_directories(dir / "work");
    // The folder may remain from an earlier run, and copy_file throws on an existing target unless
    // it may overwrite.
    fs::copy_file(uses, dir / "work/uses.lcp", fs::copy_options::overwrite_existing);
    workspace::WorkspaceData data;
    data.entries = {{4, "Libraries", ""}, {5, "tools.lcl", (kFixtures / "library/tools.lcl").string()}};
    // A .qel file that cannot be read as a workspace must not end the search: w.qel beside it
    // still has to be found, whichever the folder lists first.
    std::ofstream(dir / "work/other.qel") << "not a workspace";
    std::ofstream(dir / "work/w.qel", std::ios::binary) << workspace::writeWorkspace(data);
    EXPECT_EQ(checkedWith(withoutLibraryPath(), json::object(), dir / "work/uses.lcp"), "");
    // From the folder work this leads to lib/tools.lcl beside it, where the copy is put before the
    // next server starts.
    data.entries[1].path = "../lib/tools.lcl";  // relative to the workspace's folder
    std::ofstream(dir / "work/w.qel", std::ios::binary | std::ios::trunc) << workspace::writeWorkspace(data);
    fs::create_directories(dir / "lib");
    fs::copy_file(kFixtures / "library/tools.lcl", dir / "lib/tools.lcl", fs::copy_options::overwrite_existing);
    EXPECT_EQ(checkedWith(withoutLibraryPath(), json::object(), dir / "work/uses.lcp"), "");
}

TEST(IncludePath, ConfigurationChangesCheckTheOpenDocumentsAgain) {
    ServerHarness client(withoutLibraryPath());
    // Warnings are switched off at the start. The later settings do not mention them, and the last
    // check shows that they stay off.
    client.initialize({{"initializationOptions", {{"warnings", false}}}});
    client.open(kFixtures / "program/broken.lcp");
    EXPECT_NE(messagesOf(client.take("textDocument/publishDiagnostics").at(0)).find("tools.lcl\" not found"),
              std::string::npos);
    client.notify("workspace/didChangeConfiguration",
                  {{"settings", {{"qelwright", {{"libraryPath", json::array({"library"})}}}}}});
    // The whole text is compared: the two errors are there, the warning about the free variable
    // that this file gives by default is not. It is published without advancing the clock.
    EXPECT_EQ(messagesOf(client.take("textDocument/publishDiagnostics").at(0)),
              withPlaces("in the included file ${FIXTURES}/library/broken.lcl (2,19): error: unknown definition "
                         "_nowhere\nerror: unknown definition _missing\n"));
}

// ---- positions ----

TEST(Positions, InTheEncodingTheClientOffers) {
    // The é before the name takes two bytes in UTF-8 but one unit in UTF-16 and UTF-32, hence 35
    // against 34. UTF-8 wins even when offered second; an empty or unknown offer falls back to
    // UTF-16. The empty list is written json::array() because empty braces would give null.
    const struct {
        json encodings;
        const char* chosen;
        int start;  // of "_missing" after "'café'"
    } cases[] = {{json::array(), "utf-16", 34},
                 {{"utf-16", "utf-8"}, "utf-8", 35},
                 {{"utf-32"}, "utf-32", 34},
                 {{"utf-7"}, "utf-16", 34}};
    for (const auto& c : cases) {
        ServerHarness client;
        const json reply = client.initialize({{"capabilities", {{"general", {{"positionEncodings", c.encodings}}}}}});
        EXPECT_EQ(reply["result"]["capabilities"]["positionEncoding"], c.chosen);
        client.open(kFixtures / "program/broken.lcp");
        const json diagnostics = diagnosticsIn(client.take("textDocument/publishDiagnostics").at(0));
        // The second diagnostic is the one for _missing; the first belongs to the include.
        EXPECT_EQ(diagnostics[1]["range"]["start"]["character"], c.start) << c.chosen;
        // The name is plain ASCII, so it is 8 units long in every encoding.
        EXPECT_EQ(diagnostics[1]["range"]["end"]["character"], c.start + 8) << c.chosen;
    }
}

TEST(Positions, EditsCountInCodeUnits) {
    ServerHarness client;
    client.initialize();
    const std::string uri = "file:///nowhere/edit.lcp";
    // In UTF-16 the é is one unit and the 𝜆 two, so program starts at 7 and _a at 15. Counted in
    // code points _a would start at 14, in UTF-8 bytes at 18.
    client.notify("textDocument/didOpen",
                  {{"textDocument",
                    {{"uri", uri}, {"version", 1}, {"text", "'é 𝜆' program _a\n\ndefine _a = ~x. x\n"}}}});
    // Drops the notification of the opening, so that at(0) at the end finds the one for the edits.
    client.take("textDocument/publishDiagnostics");
    // Replaces "_a" after the comment (UTF-16 units 15 to 17) and the last line.
    client.notify("textDocument/didChange",
                  changed(uri, 2,
                          {edit(rangeOf(0, 15, 0, 17), "_b"), edit(rangeOf(2, 0, 9, 0), "define _b = ~y. y\n")}));
    const json symbols = client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}})["result"];
    expectCovers(R"j([{"name": "program", "range": {"start": {"line": 0, "character": 7}}},
                      {"name": "_b", "detail": "define _b = ~y. y"}])j",
                 symbols);
    // The whole text replaced.
    client.notify("textDocument/didChange", changed(uri, 3, {{{"text", "define _c = _c\n"}}}));
    client.advance(milliseconds(500));
    client.runDue();
    // Position 0 means that the first message begins with "error: ": the new text defines _c by
    // itself.
    EXPECT_EQ(messagesOf(client.take("textDocument/publishDiagnostics").at(0)).find("error: "), 0u);
}

// ---- lifecycle and errors ----

TEST(Lifecycle, RequestsBeforeInitializeUnknownMethodsAndBadParams) {
    ServerHarness client;
    const json early = client.request("textDocument/hover", json::object());
    // The protocol's code for a server that is not initialized yet.
    EXPECT_EQ(early["error"]["code"], -32002);
    client.initialize();
    // A second initialize is an invalid request, while a method the server does not have gets
    // -32601, method not found.
    EXPECT_EQ(client.request("initialize", json::object())["error"]["code"], -32600);
    EXPECT_EQ(client.request("textDocument/rename", json::object())["error"]["code"], -32601);
    // The position is missing, which makes the params invalid. The next request is complete but
    // names a file that is neither open nor on disk, and gets the same code.
    EXPECT_EQ(client.request("textDocument/hover",
                             {{"textDocument", {{"uri", fixtureUri("program/uses.lcp")}}}})["error"]["code"],
              -32602);
    EXPECT_EQ(client.request("textDocument/hover", {{"textDocument", {{"uri", "file:///no/such.lcp"}}},
                                                    {"position", {{"line", 0}, {"character", 0}}}})["error"]["code"],
              -32602);
    // A document the client never opened is read from disk.
    EXPECT_EQ(client.request("textDocument/definition",
                             {{"textDocument", {{"uri", fixtureUri("program/uses.lcp")}}},
                              {"position", {{"line", 0}, {"character", 10}}}})["result"]["uri"],
              fixtureUri("library/tools.lcl"));
    client.notify("$/cancelRequest", {{"id", 1}});
    // A notification has no id to answer to, so bad params here are dropped without a reply and
    // open no document.
    client.notify("textDocument/didOpen", {{"textDocument", 5}});
    EXPECT_TRUE(client.take("textDocument/publishDiagnostics").empty());
}

TEST(Lifecycle, MessagesThatAreNoRequests) {
    std::vector<json> sent;
    // Used without the harness, which builds well-formed messages itself. The list is declared
    // first because the server's callback refers to it.
    Server server(fixtureSetup(), [&](const json& m) { sent.push_back(m); });
    const Server::Clock::time_point now{};
    server.handle(json::array({1, 2}), now);
    server.handle({{"jsonrpc", "2.0"}, {"id", 9}, {"result", nullptr}}, now);  // an answer: nothing to say
    // An id must be a number or a string, so true makes the message an invalid request and the
    // shutdown is not carried out.
    server.handle({{"jsonrpc", "2.0"}, {"id", true}, {"method", "shutdown"}}, now);
    server.handleUnreadable("a message body that is not JSON");
    // Four messages, three replies: the answer with id 9 is passed over in silence.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["error"]["code"], -32600);
    EXPECT_EQ(sent[1]["error"]["code"], -32600);
    EXPECT_EQ(sent[2]["error"]["code"], -32700);
    // No id could be read from a body that does not parse, and JSON-RPC asks for null in that
    // case.
    EXPECT_TRUE(sent[2]["id"].is_null());
}

TEST(Lifecycle, ExitStatusTellsWhetherShutdownCameFirst) {
    for (const bool shutDownFirst : {true, false}) {
        ServerHarness client;
        client.initialize();
        if (shutDownFirst) {
            EXPECT_TRUE(client.request("shutdown", nullptr)["result"].is_null());
            // After shutdown further requests are refused as invalid, but the server runs on until
            // the exit notification.
            EXPECT_EQ(client.request("textDocument/hover", json::object())["error"]["code"], -32600);
        }
        EXPECT_FALSE(client.server().exited());
        client.notify("exit", nullptr);
        EXPECT_TRUE(client.server().exited());
        // Exit without a shutdown before it counts as a failure, so the status is 1.
        EXPECT_EQ(client.server().exitStatus(), shutDownFirst ? 0 : 1);
    }
}

}  // namespace
}  // namespace qel::lsp::testing
