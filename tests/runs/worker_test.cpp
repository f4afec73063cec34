// SPDX-License-Identifier: GPL-3.0-or-later
#include "build_test_support.h"
#include "platform/settings_store.h"
#include "platform/worker_thread.h"
#include "runs/interpreter_run.h"
#include "runs/run_registry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <atomic>

namespace qel {
namespace {

// Covers threads first, then the interpreter runs built around them. A thread body hands its
// findings back through atomics, and the test reads them after wait() or by polling. An
// interpreter test compiles a small program, wraps the run in Execution, waits for its end
// callback or its step count, and then checks the recorded console text. The MaxSteps setting is
// shared by these tests: one that changes it does so before starting its run and writes 10000
// afterwards.
TEST(WorkerThread, RunsWithTheChosenStackAndPriority) {
    std::atomic<std::size_t> stack{0};
    // Nice values lie between -20 and 19, so -100 can't match the expected value if the body never
    // stores one.
    std::atomic<int> nice{-100};
    errno = 0;
    // On Linux, a thread id here gives the nice value of that one thread, so the starter and the
    // worker can be compared.
    const int ownNice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    auto thread = WorkerThread::start(
        [&] {
            stack = currentThreadStackBytes();
            nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        },
        {30'000'000, ThreadPriority::BelowNormal});
    ASSERT_TRUE(thread->wait(20000));
    // A lower bound, because the system may round up: 30,000,000 is not a whole number of
    // 4096-byte pages.
    EXPECT_GE(stack.load(), 30'000'000u);
    EXPECT_EQ(nice.load(), ownNice + 1);
    EXPECT_TRUE(thread->isFinished());
}

// A stack the system cannot give is refused before the body could run, and
// a dropped handle leaves the thread to finish its body.
TEST(WorkerThread, RefusesAnImpossibleStackAndOutlivesItsHandle) {
    // One byte is below the least stack a thread may have, and 2^60 bytes is beyond the address
    // space. No smallest size is given, so start() must throw and not shrink the request.
    for (const std::size_t stackBytes : {std::size_t(1), std::size_t(1) << 60}) {
        std::atomic<bool> ran{false};
        EXPECT_THROW(WorkerThread::start([&] { ran = true; }, {stackBytes, ThreadPriority::Normal}), std::runtime_error)
            << stackBytes;
        EXPECT_FALSE(ran.load());
    }
    // Both flags are shared and captured by value, because without a handle to wait on, the body
    // could still be using them after the test has returned.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The returned handle is a temporary that is gone when this statement ends. The body spins
    // until release is set on the next statement, so it can't finish before its handle is dropped.
    WorkerThread::start(
        [finished, release] {
            while (!release->load())
                std::this_thread::yield();
            *finished = true;
        },
        {});
    *release = true;
    // Polls for about 20 seconds at most, as there is no handle left to wait on.
    for (int i = 0; i < 20000 && !finished->load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(finished->load());
}

// A large stack is address space only, taken as the thread touches it; a
// stack the system cannot reserve shrinks to the largest it can when the
// caller names a smallest size.
TEST(WorkerThread, ReservesLargeStacksAndShrinksOneTooLarge) {
    struct Case {
        // What is asked for, the size below which it may not shrink, and the bounds the real stack
        // must lie between.
        std::size_t asked, smallest, least, most;
    };
    const std::size_t gib = std::size_t(1) << 30;
    // The first row must get its 8 GiB in full, with at most 1 MiB extra. The second asks for 2^60
    // bytes with a floor of 64 MiB, and must end between that floor and 2^59, half of what it
    // asked.
    const Case cases[] = {{8 * gib, 0, 8 * gib, 8 * gib + (1 << 20)},
                          {std::size_t(1) << 60, 64 << 20, 64 << 20, std::size_t(1) << 59}};
    for (const Case& c : cases) {
        std::atomic<std::size_t> stack{0};
        auto thread = WorkerThread::start([&] { stack = currentThreadStackBytes(); },
                                          {c.asked, ThreadPriority::Normal, c.smallest});
        ASSERT_TRUE(thread->wait(20000));
        EXPECT_GE(stack.load(), c.least) << c.asked;
        EXPECT_LE(stack.load(), c.most) << c.asked;
    }
}

// Without an application object (the command-line mode) the text goes to
// standard error.
TEST(WorkerThread, ReportsAnEscapedExceptionOnStandardErrorWithoutWindows) {
    // Collects message boxes, so that the last check can prove none was raised.
    testing::BoxCatcher boxes;
    ::testing::internal::CaptureStderr();
    auto thread = WorkerThread::start([] { throw std::runtime_error("the table is full"); }, {});
    ASSERT_TRUE(thread->wait(20000));
    // Read only after wait() has succeeded, so the thread has already written its report when
    // capturing stops.
    const std::string written = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(thread->failure(), ThreadFailure::Exception);
    EXPECT_EQ(written, "qel: a worker thread ended with an error: the table is full\n");
    EXPECT_TRUE(boxes.texts().empty());
}

struct Execution {
    std::shared_ptr<testing::RecordingConsole> console = std::make_shared<testing::RecordingConsole>();
    // Counts the end callbacks, so a test can tell one end from two or from none.
    std::shared_ptr<std::atomic<int>> ends = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<InterpreterRun> run;

    explicit Execution(const std::string& path) {
        // The callback holds its own copy of the shared pointer, so the counter stays valid even
        // if the run outlives this object.
        run = std::make_shared<InterpreterRun>(path,
                                               InterpreterRun::Links{console,
                                                                     [ends = ends](const InterpreterRun*) { ++*ends; },
                                                                     nullptr});
        run->Start();
    }
    bool waitForEnd() const {
        return testing::waitFor([this] { return ends->load() > 0; });
    }
    bool shows(const std::string& text) const { return console->shown().find(text) != std::string::npos; }
};

class InterpreterThread : public ::testing::Test {
protected:
    testing::ApplicationServices application;  // lists the run while it runs
    QTemporaryDir folder;
};

// Applying one identity to another needs a single reduction, which gives the "1 reduction(s)" in
// the expected line.
TEST_F(InterpreterThread, RunsAProgramToItsStatisticsLine) {
    const std::string vrk = testing::compileProgram(folder, "ident.lcp", "program (~x. x) (~y. y)\n");
    ASSERT_FALSE(vrk.empty());
    Execution execution(vrk);
    ASSERT_TRUE(execution.waitForEnd());
    EXPECT_TRUE(execution.shows("Strategy: normal order\nInterpreting...\n"));
    EXPECT_TRUE(execution.shows("ident.vrk - 3 step(s) - 1 reduction(s) - 1 sec(s)\n")) << execution.console->shown();
    EXPECT_EQ(execution.ends->load(), 1);
    EXPECT_FALSE(execution.shows(InterpreterRun::kStepLimitHint));
    // Polled because the run may still be listed for a moment after its end callback.
    EXPECT_TRUE(testing::waitFor([] { return runs::threadCount() == 0; }));
}

// After the statistics line, the step limit says where to raise it.
TEST_F(InterpreterThread, StepLimitSaysWhereToRaiseIt) {
    const std::string vrk = testing::compileProgram(folder, "endless.lcp", testing::kEndlessProgram);
    ASSERT_FALSE(vrk.empty());
    settings::write(settings::MaxSteps, 100);
    Execution execution(vrk);
    ASSERT_TRUE(execution.waitForEnd());
    settings::write(settings::MaxSteps, 10000);
    const std::string shown = execution.console->shown();
    // Joining the two strings demands that the hint follow directly after the limit line, not just
    // appear somewhere.
    EXPECT_NE(shown.find(std::string("endless.vrk - maximum 100 step(s) reached - break\n") +
                         InterpreterRun::kStepLimitHint),
              std::string::npos)
        << shown;
}

// Pause holds the run where it stands, resume continues it, and stop ends it
// with the break line.
TEST_F(InterpreterThread, PausesResumesAndStops) {
    const std::string vrk = testing::compileProgram(folder, "endless.lcp", testing::kEndlessProgram);
    ASSERT_FALSE(vrk.empty());
    // High enough that the endless program won't reach it during the test, and still within a
    // signed 32-bit integer.
    settings::write(settings::MaxSteps, 2'000'000'000);
    Execution execution(vrk);
    ASSERT_TRUE(testing::waitFor([&] { return execution.run->Interpreter().stepCount() > 1000; }));
    settings::write(settings::MaxSteps, 10000);

    execution.run->Suspend();
    // Gives a step already under way time to finish; the count taken after this must then stay
    // unchanged for 150 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint64_t heldAt = execution.run->Interpreter().stepCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(execution.run->Interpreter().stepCount(), heldAt);

    execution.run->Resume();
    ASSERT_TRUE(testing::waitFor([&] { return execution.run->Interpreter().stepCount() > heldAt + 1000; }));

    // The stop is requested while the run is held, and the resume then lets it go on to its end,
    // so a stop made during a pause must not be lost.
    execution.run->Suspend();
    execution.run->RequestStop();
    execution.run->Resume();
    ASSERT_TRUE(execution.waitForEnd());
    EXPECT_TRUE(execution.shows(" sec(s) - break\n")) << execution.console->shown();
    EXPECT_TRUE(execution.shows("endless.vrk - "));
    EXPECT_FALSE(execution.shows(InterpreterRun::kStepLimitHint));
}

// A failure ends in its box and the run reports its end all the same.
TEST_F(InterpreterThread, LoadFailureEndsInItsBoxAndTheRunEnds) {
    testing::BoxCatcher boxes;
    Execution execution(folder.filePath("missing.vrk").toStdString());
    ASSERT_TRUE(execution.waitForEnd());
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0].rfind("Error loading Program :", 0), 0u) << boxes.texts()[0];
    // The strategy line belongs to a program that was loaded, so it must be absent here.
    EXPECT_FALSE(execution.shows("Strategy"));
    EXPECT_TRUE(execution.shows(InterpreterRun::kCompileFirstHint)) << execution.console->shown();
}

TEST_F(InterpreterThread, RunFailuresUseTheSystemModalQelBox) {
    testing::BoxCatcher boxes;
    // This run is never started and has empty links; the failure is reported by a direct call.
    InterpreterRun run("x.vrk", {});
    run.failure(Failure::CopyFailure, "Out of Memory.\n");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    const Message box = boxes.boxes()[0];
    EXPECT_EQ(box.text, QStringLiteral("Out of Memory.\n"));
    EXPECT_EQ(box.caption, QStringLiteral("QEL"));
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_TRUE(box.systemModal);
}

// Killing from the exit prompt ends a paused run without a word to its owner.
TEST_F(InterpreterThread, ForceExitEndsAPausedRun) {
    const std::string vrk = testing::compileProgram(folder, "endless.lcp", testing::kEndlessProgram);
    ASSERT_FALSE(vrk.empty());
    settings::write(settings::MaxSteps, 2'000'000'000);
    Execution execution(vrk);
    ASSERT_TRUE(testing::waitFor([&] { return execution.run->Interpreter().stepCount() > 100; }));
    settings::write(settings::MaxSteps, 10000);
    execution.run->Suspend();
    execution.run->ForceExit();
    // Checked at once, without polling: ForceExit() must return only when the run is over, though
    // it was paused and never resumed.
    EXPECT_TRUE(execution.run->IsFinished());
    EXPECT_EQ(execution.ends->load(), 0);
    EXPECT_FALSE(execution.shows(" - break"));
    EXPECT_EQ(runs::threadCount(), 0);
}

}  // namespace
}  // namespace qel
