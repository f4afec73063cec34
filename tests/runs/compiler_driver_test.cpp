// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/compiler_driver.h"
#include "build_test_support.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "runs/run_registry.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace qel {
namespace {

using testing::RecordingConsole;
using Call = RecordingConsole::Call;

// What a test keeps of one start. The counters are shared with the callbacks, which hold their own
// references, so a callback that comes late still finds its counter; they are atomic so that a
// callback may count on another thread while the test reads. In these tests started is 1 after a
// successful start and 0 after a failed one.
struct CompilerRun {
    int started = 0;
    std::shared_ptr<RecordingConsole> console = std::make_shared<RecordingConsole>();
    std::shared_ptr<std::atomic<int>> notices = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> ends = std::make_shared<std::atomic<int>>(0);

    // Waits for ends and not for notices, because a run with EndNotice::None ends without a
    // notice. A killed run, or one that never started, reports no end, so waiting here would time
    // out.
    bool waitForEnd() const {
        return testing::waitFor([this] { return ends->load() > 0; });
    }
};

// Wires a recording console and two counters to the driver in place of the window.
CompilerRun startStandIn(const CompilerCommand& command, EndNotice notice = EndNotice::ToEditor) {
    CompilerRun run;
    CompilerRunLinks links;
    links.console = run.console;
    // The lambdas capture the shared counters and not run, which is a local that is returned to
    // the caller.
    links.compilerDone = [notices = run.notices] { ++*notices; };
    links.runEnded = [ends = run.ends] { ++*ends; };
    run.started = startCompiler(command, std::move(links), notice);
    return run;
}

CompilerCommand standIn(const std::string& source) { return {STAND_IN_COMPILER, {source}, {}}; }

// Adds whole lines until 1,500 bytes are reached, so the text ends with a line feed and is
// slightly longer than that. Numbering from 100 gives each line a number of three digits and so
// the same length.
std::string burstText() {
    std::string text;
    for (int i = 0; text.size() < 1500; ++i)
        text += "burst line " + std::to_string(100 + i) + " ................................\n";
    return text;
}

// An empty shown stands for a compiler that writes nothing, in which case no clear is expected and
// the start message stays.
struct OutputCase {
    const char* source;
    std::string shown;  // the console's text once the compiler has ended
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.source; }

class CompilerOutput : public ::testing::TestWithParam<OutputCase> {
protected:
    testing::ApplicationServices application;  // lists the compiler and its runner while they run
};

// The start message first; one clear when the first output arrives, then the
// output in pieces of at most 512 bytes, each ending at a line feed when it
// holds one; one end notice.
TEST_P(CompilerOutput, ReachesTheConsoleInWholeLinesAfterOneClear) {
    const OutputCase& c = GetParam();
    CompilerRun run = startStandIn(standIn(std::string("/work/") + c.source));
    ASSERT_EQ(run.started, 1);
    ASSERT_TRUE(run.waitForEnd());

    const std::vector<Call> calls = run.console->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], (Call{Call::Write, CPollingThread::kStartMessage}));
    // Index 0 is the start message, so a clear may only stand at index 1, directly ahead of the
    // first output. A clear further on would wipe output already shown.
    int clears = 0;
    for (std::size_t i = 1; i < calls.size(); ++i) {
        if (calls[i].kind == Call::Clear) {
            ++clears;
            EXPECT_EQ(i, 1u) << "cleared only before the first output";
            continue;
        }
        // A piece may lack a line feed, as a progress line does, but one that holds a line feed
        // must end with one: the unfinished rest of a line has to wait for the next piece.
        const std::string& piece = calls[i].text;
        EXPECT_LE(piece.size(), CPollingThread::kChunkBytes);
        if (piece.find('\n') != std::string::npos) {
            EXPECT_EQ(piece.back(), '\n') << piece;
        }
    }
    EXPECT_EQ(clears, c.shown.empty() ? 0 : 1);
    EXPECT_EQ(run.console->shown(), c.shown.empty() ? CPollingThread::kStartMessage : c.shown);
    EXPECT_EQ(run.notices->load(), 1);
    // The process must already be gone from the list when the end is reported, whereas the thread
    // count is waited for, since the runner may still be finishing after it has made that report.
    EXPECT_EQ(runs::processCount(), 0);
    EXPECT_TRUE(testing::waitFor([] { return runs::threadCount() == 0; }));
}

// The test's name is the source up to its dot, so lines.lcp gives lines; GoogleTest does not
// accept a dot in a name.
INSTANTIATE_TEST_SUITE_P(StandIn, CompilerOutput,
                         ::testing::Values(OutputCase{"lines.lcp", "line one\nline two\nline three on stderr\n"},
                                           OutputCase{"burst.lcp", burstText()},
                                           OutputCase{"noeol.lcp", "Compiling ------ done"},
                                           OutputCase{"silent.lcp", ""}, OutputCase{"crash.lcp", "about to fail\n"}),
                         [](const ::testing::TestParamInfo<OutputCase>& info) {
                             const std::string source = info.param.source;
                             return source.substr(0, source.find('.'));
                         });

TEST(CompilerDriver, BurstIsSplitIntoSeveralPieces) {
    CompilerRun run = startStandIn(standIn("/work/burst.lcp"));
    ASSERT_TRUE(run.waitForEnd());
    // 1,500 divided by 512 is about 2.9, so three pieces are the fewest that can carry the burst.
    // More are fine, since pieces are cut at line feeds and depend on how the output arrives.
    int writes = 0;
    for (const Call& call : run.console->calls())
        writes += call.kind == Call::Write;
    EXPECT_GE(writes, 1 + 3);  // the start message, then 1,500 bytes in pieces of at most 512
}

TEST(CompilerDriver, ProgressLineIsCutAfterItsLastDash) {
    CompilerRun run = startStandIn(standIn("/work/noeol.lcp"));
    ASSERT_TRUE(run.waitForEnd());
    std::vector<std::string> pieces;
    for (const Call& call : run.console->calls())
        if (call.kind == Call::Write)
            pieces.push_back(call.text);
    // The fewest pieces are the start message, one that ends with a dash, and the rest. How many
    // pieces the dashes arrive in is left open, so the loop checks each one between the first and
    // the last.
    ASSERT_GE(pieces.size(), 3u);
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i)
        EXPECT_EQ(pieces[i].back(), '-') << pieces[i];
    EXPECT_EQ(pieces.back(), " done");
}

// The two callbacks are separate: EndNotice::None silences compilerDone, while runEnded is still
// called once.
TEST(CompilerDriver, AfterABuildNoEndNoticeIsPosted) {
    CompilerRun run = startStandIn(standIn("/work/lines.lcp"), EndNotice::None);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.notices->load(), 0);
    EXPECT_EQ(run.ends->load(), 1);
}

// Blanks, quotes and shell characters stay inside their argument, and the
// options follow the source in the settings' order.
TEST(CompilerDriver, ArgumentsArriveAsAList) {
    // The settings are written only for makeCompilerCommand, which turns them into arguments. They
    // are set back before the compiler starts, so the command must already carry everything it
    // needs and later tests see the plain settings.
    settings::write(settings::Verbose, 1);
    settings::write(settings::NoWarnings, 1);
    settings::writeText(settings::LibraryPath, "/my libs/$HOME");
    CompilerCommand command = makeCompilerCommand("/unused", "/work/args with blank;$(echo no) 'q'.lcp");
    command.program = STAND_IN_COMPILER;
    settings::write(settings::Verbose, 0);
    settings::write(settings::NoWarnings, 0);
    settings::writeText(settings::LibraryPath, "");

    CompilerRun run = startStandIn(command);
    ASSERT_TRUE(run.waitForEnd());
    EXPECT_EQ(run.console->shown(),
              "[/work/args with blank;$(echo no) 'q'.lcp]\n[/VERBOSE]\n[/NOWARNINGS]\n[/LIBPATH:/my libs/$HOME]\n");
}

TEST(CompilerDriver, MissingCompilerShowsPathAndCommandLine) {
    testing::ApplicationServices application;
    testing::BoxCatcher boxes;
    // A failed start is reported in a message box alone. The console gets no start message,
    // runEnded is not called, and neither a process nor a thread stays listed.
    CompilerRun run = startStandIn({"/nowhere/vrk", {"/work/my prog.lcp", "/VERBOSE"}, {}});
    EXPECT_EQ(run.started, 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0],
              "Error 4712 (could not start vrk)\n/nowhere/vrk\n/nowhere/vrk /work/my prog.lcp /VERBOSE");
    EXPECT_TRUE(run.console->calls().empty());
    EXPECT_EQ(run.ends->load(), 0);
    EXPECT_EQ(runs::processCount(), 0);
    EXPECT_EQ(runs::threadCount(), 0);
}

// vrk beside the environment wins, then the first one on PATH; without any,
// the message says where it was looked for.
TEST(CompilerDriver, CompilerIsFoundBesideTheEnvironmentThenOnPath) {
    namespace fs = std::filesystem;
    const testing::ScratchFolder scratch;
    const fs::path& root = scratch.root();
    const std::string home = (root / "home").string(), first = (root / "first").string(),
                      second = (root / "second").string(), empty = (root / "empty").string();
    for (const std::string& folder : {home, first, second, empty})
        fs::create_directories(folder);
    // Copying a file also copies its permissions, so these copies can be run. The folder named
    // first gets no copy but an unusable file of the same name.
    for (const std::string& folder : {home, second})
        fs::copy_file(STAND_IN_COMPILER, folder + "/vrk");
    std::ofstream(first + "/vrk") << "not runnable";  // no execute permission: skipped
    // Settings and search path are handed in, so the result does not depend on the stored settings
    // or on the PATH of the machine that runs the test.
    const CompilerSettings none;
    struct Case {
        std::string folder, path, program;
        bool found;
    };
    // In the first row vrk lies beside the environment and PATH does not matter. In the second,
    // the file in first is passed over and the one in second is taken. In the last two nothing is
    // found, and program still names the place beside the environment.
    const Case cases[] = {
        {home, first + ":" + second, home + "/vrk", true},
        {empty, first + ":" + second, second + "/vrk", true},
        {empty, first, empty + "/vrk", false},
        {empty, "", empty + "/vrk", false},
    };
    for (const Case& c : cases) {
        const CompilerCommand command = makeCompilerCommand(c.folder, "p.lcp", none, c.path);
        EXPECT_EQ(command.program, c.program) << c.path;
        EXPECT_EQ(command.notFound.empty(), c.found) << c.path;
        if (!c.found) {
            EXPECT_NE(command.notFound.find("beside qel in " + empty), std::string::npos) << command.notFound;
            // For an empty search path the message holds the word empty in the brackets, so the
            // user can tell an unset PATH from one that was searched in vain.
            EXPECT_NE(command.notFound.find("on PATH (" + (c.path.empty() ? std::string("empty") : c.path) + ")"),
                      std::string::npos)
                << command.notFound;
        }
    }

    testing::BoxCatcher boxes;
    // A command whose compiler was not found may still be passed to the driver: the start fails
    // and its message box includes the notFound text.
    CompilerRun run = startStandIn(makeCompilerCommand(empty, "/w/p.lcp", none, first));
    EXPECT_EQ(run.started, 0);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find("\nvrk was looked for beside qel in " + empty), std::string::npos)
        << boxes.texts()[0];
}

// The application lists the compiler and its runner while they run; killing
// them ends both at once, and a second kill touches nothing.
TEST(CompilerDriver, ExitKillingEndsRunnerAndProcess) {
    testing::ApplicationServices application;
    CompilerRun run = startStandIn(standIn("/work/slow.lcp"));
    ASSERT_EQ(run.started, 1);
    // Waiting for the first output makes sure that process and runner are both at work; a kill
    // before that would test less.
    ASSERT_TRUE(testing::waitFor([&] { return run.console->shown() == "started\n"; }));
    EXPECT_EQ(application.Processes().size(), 1u);
    EXPECT_EQ(application.Threads().size(), 1u);

    // The lists and counts are read right after the call without waiting, so KillAll must return
    // only when both are gone.
    application.KillAll();
    EXPECT_TRUE(application.Processes().empty());
    EXPECT_TRUE(application.Threads().empty());
    EXPECT_EQ(runs::processCount(), 0);
    EXPECT_EQ(runs::threadCount(), 0);
    application.KillAll();
    // A killed run neither notifies the editor nor reports its end.
    EXPECT_EQ(run.notices->load(), 0);
    EXPECT_EQ(run.ends->load(), 0);
}

TEST(ChildProcess, IsSignalledAtMostOnceAndNeverAfterItEnded) {
    auto started = ChildProcess::start(STAND_IN_COMPILER, {"/work/slow.lcp"});
    ASSERT_TRUE(started.process);
    // The second call is refused even if the process has not yet been seen to end: the object
    // remembers that it has sent its signal.
    EXPECT_TRUE(started.process->kill());
    EXPECT_FALSE(started.process->kill());
    EXPECT_TRUE(testing::waitFor([&] { return started.process->hasEnded(); }));

    auto quick = ChildProcess::start(STAND_IN_COMPILER, {"/work/silent.lcp"});
    ASSERT_TRUE(quick.process);
    EXPECT_TRUE(testing::waitFor([&] { return quick.process->hasEnded(); }));
    // Once a process has ended and been collected, the system may give its id to another one, so a
    // kill must then do nothing and say so.
    EXPECT_FALSE(quick.process->kill());
}

TEST(ChildProcess, ReportsAStartFailure) {
    // The failure is told by the result of start itself: there is no process object, and failure
    // gives the reason.
    auto started = ChildProcess::start("/nowhere/vrk", {});
    EXPECT_FALSE(started.process);
    EXPECT_EQ(started.failure, ChildProcess::StartFailure::Spawn);
}

}  // namespace
}  // namespace qel
