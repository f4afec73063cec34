// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs: banner, settings, output file, statistics forms, the run hooks,
// pausing and forced exits, and terms too deep for the stack.

#include "engine/build_stamp.h"
#include "support/run_support.h"
#include "support/vrk_builder.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel::testing {
namespace {

using namespace std::chrono_literals;

// Runs whole programs through the interpreter against a FakeHost, which supplies the settings and
// records console writes, boxes and run hooks. Most tests build a program with VrkBuilder, run it
// to its end with runText or runPath, and compare the output file's text, the step count and the
// outcome. The pause tests need a run that is still going, so BackgroundRun puts one on a second
// thread. The last test runs stored programs and compares their output byte for byte.
TEST(Run, DefaultRunWritesBannerThenTheOutputFileText) {
    FakeHost host;
    VrkBuilder program;
    program.declare("I", "(~x.x)").program("($I (~x.x))");
    RunReport run = runText(host, program.text(), "fak.vrk");

    const std::string expected =
        "Strategy: normal order\n"
        "Interpreting...\n"
        "(~x.x)\n"
        "Retranslating...\n"
        "I\n"
        "fak.vrk - 3 step(s) - 1 reduction(s) - 1 sec(s)\n";
    EXPECT_EQ(run.outputText, expected);
    EXPECT_EQ(afterBanner(run.shown), expected);
    EXPECT_EQ(run.shown.rfind("Lambda Calculus Interpreter Engine V1.0 Build: ", 0), 0u);
    EXPECT_EQ(run.shown.find(buildStamp() + "\n"),
              std::string("Lambda Calculus Interpreter Engine V1.0 Build: ").size());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(host.consoleView.opens, 1);
    EXPECT_EQ(host.consoleView.closes, 1);
    EXPECT_EQ(host.runStarts, 1);
    EXPECT_EQ(host.runEnds, 1);
    EXPECT_EQ(host.endedAs, RunOutcome::Finished);
}

TEST(Run, WhichWriteCarriesWhat) {
    FakeHost host;
    VrkBuilder program;
    program.declare("I", "(~x.x)").program("($I (~x.x))");
    runText(host, program.text());
    std::vector<ConsoleWrite> writes = host.consoleView.writes;
    // Gives 'f' for a formatted write, 'p' for a plain one and '-' if no write has exactly this
    // text. A term is found without a newline because it is written on its own.
    auto kindOf = [&](const std::string& text) {
        for (const ConsoleWrite& w : writes)
            if (w.text == text)
                return w.formatted ? 'f' : 'p';
        return '-';
    };
    EXPECT_EQ(kindOf("Strategy: normal order\n"), 'f');
    EXPECT_EQ(kindOf("Interpreting...\n"), 'f');
    EXPECT_EQ(kindOf("(~x.x)"), 'p');  // the result line's term
    EXPECT_EQ(kindOf("Retranslating...\n"), 'f');
    EXPECT_EQ(kindOf("I"), 'p');
    EXPECT_EQ(kindOf("prog.vrk - 3 step(s) - 1 reduction(s) - 1 sec(s)\n"), 'f');
}

TEST(Run, SettingsReadOnceInOrder) {
    FakeHost host;
    runText(host, VrkBuilder().program("y").text());
    // Comparing the whole list catches a setting that is read twice, left out or moved.
    EXPECT_EQ(host.reads,
              (std::vector<std::string>{"DebugPrint", "MaxSteps", "OutputFile", "NormalOrder", "MaxObjects",
                                        "RetranslationNone", "RetranslationLow", "RetranslationDeep", "ShowRenaming",
                                        "LeftmostOutermost"}));
}

TEST(Run, DefaultOptionsAreTheStoreDefaults) {
    FakeHost host;
    const RunOptions read = host.runOptions();
    const RunOptions defaults;
    EXPECT_EQ(read.maxSteps, defaults.maxSteps);
    EXPECT_EQ(read.maxObjects, defaults.maxObjects);
    EXPECT_EQ(read.strategy, defaults.strategy);
    EXPECT_EQ(read.retranslation, defaults.retranslation);
    EXPECT_EQ(read.showRenaming, defaults.showRenaming);
    EXPECT_EQ(read.debugTrace, defaults.debugTrace);
    EXPECT_EQ(read.outputFile, defaults.outputFile);
}

// A stop given before the run has begun (before its load, even) still ends it.
TEST(Run, StopBeforeTheRunBeginsIsKept) {
    FakeHost host;
    // With no step limit this program would reduce to itself for ever, so only the stop can end
    // the run. The closing line of a broken-off run has no reduction count.
    host.values = {{"MaxSteps", -1}};
    RunReport run = runText(host, VrkBuilder().program("((~x.(x x)) (~x.(x x)))").text(), "prog.vrk",
                            [](CInterpreter& r) { r.requestStop(); });
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::BrokenOff);
    EXPECT_EQ(run.steps, 0u);
    EXPECT_NE(run.outputText.find("prog.vrk - 0 step(s) - 1 sec(s) - break\n"), std::string::npos) << run.outputText;
}

TEST(Run, RetranslationModeFromStoredFlags) {
    struct Case {
        std::int32_t none, low, deep;
        const char* retranslated;  // nullptr: no retranslation
    };
    // K2 is a combination whose normal form is the identity: only deep mode names it.
    const Case cases[] = {
        {1, 0, 0, nullptr}, {0, 0, 0, nullptr}, {1, 1, 0, "(~y.y)"}, {0, 0, 1, "K2"}, {0, 1, 1, "K2"}, {1, 7, -3, "K2"},
    };
    VrkBuilder program;
    program.declare("K2", "((~x.x) (~y.y))").program("(~y.y)");
    for (const Case& c : cases) {
        FakeHost host;
        host.values = {{"RetranslationNone", c.none}, {"RetranslationLow", c.low}, {"RetranslationDeep", c.deep}};
        std::string out = runText(host, program.text()).outputText;
        std::size_t at = out.find("Retranslating...\n");
        if (!c.retranslated) {
            EXPECT_EQ(at, std::string::npos) << out;
            continue;
        }
        ASSERT_NE(at, std::string::npos) << out;
        // Takes the one line after the heading, from the end of the heading to the next newline.
        std::size_t start = at + std::string("Retranslating...\n").size();
        EXPECT_EQ(out.substr(start, out.find('\n', start) - start), c.retranslated) << c.low << "," << c.deep;
    }
}

TEST(Run, OutputFilePathAndProgramName) {
    FakeHost host;
    ScratchFolder folder;
    // The folder's name contains .vrk as well, so replacing the first match instead of the file's
    // extension would give a wrong output path. The closing line shows the name without its
    // folder.
    std::string path = folder.write("set.vrk.d/fak.vrk", VrkBuilder().program("y").text());
    RunReport run = runPath(host, path);
    EXPECT_EQ(host.consoleView.outputPath, folder.path("set.vrk.d/fak.lco"));
    EXPECT_NE(run.outputText.find("\nfak.vrk - 0 step(s) - 0 reduction(s) - 1 sec(s)\n"), std::string::npos);

    FakeHost noFile;
    noFile.values = {{"OutputFile", 0}};
    RunReport quiet = runPath(noFile, path);
    EXPECT_EQ(noFile.consoleView.opens, 0);
    EXPECT_NE(quiet.shown.find("Strategy: normal order\n"), std::string::npos);
}

TEST(Run, EmptyPathWritesOnlyTheBanner) {
    FakeHost host;
    RunReport run = runPath(host, "");
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_EQ(afterBanner(run.shown), "");
    // The two newlines are those of the banner itself. A run without a program still reports its
    // end to the host once.
    EXPECT_EQ(std::count(run.shown.begin(), run.shown.end(), '\n'), 2);
    EXPECT_EQ(host.runEnds, 1);
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::NotRun);
}

TEST(Run, NoConsoleDropsTextButRunCompletes) {
    FakeHost host;
    host.hasConsole = false;
    RunReport run = runText(host, VrkBuilder().program("((~x.x) y)").text());
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::Finished);
    EXPECT_EQ(run.steps, 2);
    EXPECT_TRUE(host.consoleView.writes.empty());
}

// A term nested so deeply that evaluation runs out of (the allowed) stack.
std::string deepChain(int depth) {
    // For depth 2 this gives three addresses: abstractions 1 and 2, the name y as 3, then one
    // closing parenthesis for each abstraction.
    std::string contents = "@ADR " + std::to_string(depth + 1) + "\n@DCL 0\n@PRG\n";
    for (int i = 1; i <= depth; ++i)
        contents += std::to_string(i) + " #@ABS x\n.\n";
    contents += std::to_string(depth + 1) + " #@ANY y\n";
    for (int i = 0; i < depth; ++i)
        contents += ")\n";
    return contents;
}

// Evaluation stops for depth after exactly as many levels as the stack's
// size allows, whatever its frames take: each abstraction of the chain is
// one level and one step, and the step of the first level too many is the
// last one counted.
TEST(Run, TooDeepForTheStackEndsWithBreak) {
    FakeHost host;
    host.values = {{"MaxSteps", -1}, {"MaxObjects", -1}};
    // Both limits are lifted and the stack is set to 1 MiB before the run, so depth is the only
    // thing that can stop it.
    RunReport run = runText(host, deepChain(200'000), "deep.vrk", [](CInterpreter& r) { r.setStackBytes(1 << 20); });
    std::string out = run.outputText;
    std::string tail = std::string(CInterpreter::kTooDeepMessage) + "deep.vrk - ";
    // On failure only the last 300 characters are shown, as the text can be huge; the size test
    // keeps the subtraction from wrapping around on a short one.
    ASSERT_NE(out.find(tail), std::string::npos) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    EXPECT_EQ(out.substr(out.size() - 16), " sec(s) - break\n");
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::BrokenOff);
    EXPECT_EQ(run.steps, CInterpreter::depthLimit(1 << 20) + 1);
}

// A term nested a million levels deep fits the interpreter's stack.
TEST(Run, DeepTermFinishesOnTheInterpretersStack) {
    FakeHost host;
    host.values = {{"MaxSteps", -1}, {"MaxObjects", -1}};
    RunReport run = runText(host, deepChain(1'000'000), "deep.vrk");
    EXPECT_EQ(run.outcome, CInterpreter::Outcome::Finished) << run.outputText.substr(run.outputText.size() - 200);
    // One step for each abstraction; the name at the bottom adds none.
    EXPECT_EQ(run.steps, 1'000'000);
}

// ---- Pausing and forced exits, driven from another thread ----------------

const char* kOmega = "((~x.(x x)) (~x.(x x)))";

// Holds a run and the thread it works on. The host and the folder are declared before the run that
// uses them, so they outlive it, and the destructor ends the thread before any member goes away.
struct BackgroundRun {
    FakeHost host;
    ScratchFolder folder;
    std::unique_ptr<CInterpreter> run;
    std::thread thread;
    std::atomic<bool> done{false};

    explicit BackgroundRun(const std::string& program, std::map<std::string, std::int32_t> values) {
        // The settings have to be in the host before runOptions reads them for the constructor
        // below.
        host.values = std::move(values);
        run = std::make_unique<CInterpreter>(folder.write("bg.vrk", VrkBuilder().program(program).text()),
                                             host.runOptions(), host);
        run->setStackBytes(1 << 20);
    }
    void start() {
        thread = std::thread([this] {
            // As the interpreter's thread does.
            if (run->InitInstance())
                run->Run();
            else
                run->ExitInstance();
            done = true;
        });
    }
    // Polls every 5 ms and returns early once the run is done. Expecting false therefore costs the
    // whole limit.
    bool finishesWithin(std::chrono::milliseconds limit) {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(5ms);
        return done;
    }
    ~BackgroundRun() {
        // A test that gets to its own join leaves nothing to do here. If an assertion returns
        // early, the run is ended first, because destroying a thread that is still joinable
        // terminates the process.
        if (thread.joinable()) {
            run->ForceExit();
            thread.join();
        }
    }
};

TEST(Pause, SuspendedRunWaitsUntilResumed) {
    BackgroundRun bg("((~x.x) y)", {});
    // Paused before the thread starts, so the run cannot finish before the pause takes hold.
    bg.run->pause();
    EXPECT_TRUE(bg.run->isPaused());
    bg.start();
    EXPECT_FALSE(bg.finishesWithin(150ms));
    bg.run->resume();
    ASSERT_TRUE(bg.finishesWithin(5000ms));
    bg.thread.join();
    EXPECT_EQ(bg.run->outcome(), CInterpreter::Outcome::Finished);
    EXPECT_NE(bg.host.consoleView.shown.find("bg.vrk - 2 step(s) - 1 reduction(s)"), std::string::npos);
}

TEST(Pause, StopWhileSuspendedEndsTheRun) {
    BackgroundRun bg(kOmega, {{"MaxSteps", -1}});
    bg.start();
    std::this_thread::sleep_for(50ms);
    bg.run->pause();
    // Gives the run time to reach the pause, so that the stop has to wake a waiting thread; there
    // is no resume here.
    std::this_thread::sleep_for(50ms);
    bg.run->requestStop();
    ASSERT_TRUE(bg.finishesWithin(5000ms));
    bg.thread.join();
    EXPECT_EQ(bg.run->outcome(), CInterpreter::Outcome::BrokenOff);
    EXPECT_NE(bg.host.consoleView.shown.find(" sec(s) - break\n"), std::string::npos);
}

TEST(Pause, ForceExitWhileSuspendedCleansUp) {
    BackgroundRun bg(kOmega, {{"MaxSteps", -1}});
    bg.start();
    std::this_thread::sleep_for(50ms);
    bg.run->pause();
    bg.run->ForceExit();
    ASSERT_TRUE(bg.finishesWithin(5000ms));
    bg.thread.join();
    EXPECT_EQ(bg.run->outcome(), CInterpreter::Outcome::BrokenOff);
    EXPECT_EQ(bg.host.consoleView.shown.find(" - break"), std::string::npos);  // nothing after the exit
    EXPECT_EQ(bg.host.runEnds, 1);                                             // cleaned up exactly once
}

TEST(Pause, ForceExitWaitsForAHeldUpRunOnlySoLong) {
    BackgroundRun bg("((~x.x) y)", {});
    std::mutex gate;
    // Locked before the run starts, so that its first write is sure to block. Later writes return
    // at once, because inside is already true.
    std::unique_lock held(gate);
    std::atomic<bool> inside{false};
    // The first console write blocks, where the run looks at no stop request.
    bg.host.consoleView.onWrite = [&](std::string_view) {
        if (inside.exchange(true))
            return;
        std::lock_guard wait(gate);
    };
    bg.start();
    // ForceExit must not be called until the run is stuck in the write, or it would end normally
    // and return true.
    while (!inside)
        std::this_thread::sleep_for(1ms);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bg.run->ForceExit());
    // The two seconds are slack for a busy machine; the wait proper is kForceExitWait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, CInterpreter::kForceExitWait + 2s);
    held.unlock();
    ASSERT_TRUE(bg.finishesWithin(5000ms));
    bg.thread.join();
    EXPECT_EQ(bg.run->outcome(), CInterpreter::Outcome::NotRun);  // it ended on its own, without running
}

}  // namespace
}  // namespace qel::testing

namespace qel::testing {
namespace {

// Every fixtures/NAME.vrk is run with the settings in NAME.settings (lines
// "Name=value"; defaults otherwise) and its output file must hold exactly
// NAME.expected.
TEST(GoldenFiles, OutputFileMatchesExpected) {
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QEL_ENGINE_FIXTURES)) {
        if (entry.path().extension() != ".vrk")
            continue;
        std::filesystem::path base = entry.path();
        FakeHost host;
        // Works on a copy, since replace_extension changes the path it is called on. Without a
        // settings file the loop reads nothing and the defaults stand; a line without "=" is
        // skipped.
        std::ifstream settings(std::filesystem::path(base).replace_extension(".settings"));
        for (std::string line; std::getline(settings, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                host.values[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
        std::ifstream expectedFile(std::filesystem::path(base).replace_extension(".expected"), std::ios::binary);
        std::string expected((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
        RunReport run = runPath(host, base.string());
        EXPECT_EQ(run.outputText, expected) << base.filename();
        ++checked;
    }
    // An empty folder would otherwise pass without a single comparison.
    EXPECT_GT(checked, 0) << "no fixtures found in " << QEL_ENGINE_FIXTURES;
}

}  // namespace
}  // namespace qel::testing
