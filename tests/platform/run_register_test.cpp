// SPDX-License-Identifier: GPL-3.0-or-later
// The application's one register of running threads and processes.

#include "platform/run_register.h"

#include "platform/killable_run.h"
#include "platform/process.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qel {
namespace {

// Records what is done to each run; ForceExit leaves the list the way a run
// that ends does.
class FakeRun final : public KillableRun {
public:
    // The log and the register are kept by reference, so both must outlive every call made on the
    // run. The fixture's members do.
    FakeRun(std::string name, std::vector<std::string>& log, RunRegister& runs)
        : m_name(std::move(name)), m_log(log), m_runs(runs) {}
    // Calls back into the register from inside KillAll, so KillAll must bear its list changing
    // while it works through the runs.
    void ForceExit() override {
        m_log.push_back("end " + m_name);
        m_runs.RemoveThread(this);
    }
    void Silence() override { m_log.push_back("silence " + m_name); }
    // Ignores the time allowed and reports the end at once, so the tests check the order of the
    // calls without spending any time.
    bool WaitEnded(int) override {
        m_log.push_back("wait " + m_name);
        return true;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    RunRegister& m_runs;
};

// A child that is still running when a test looks at it: thirty seconds outlast the test. The
// pointer may be null when the start failed, which is why callers assert it first.
std::shared_ptr<ChildProcess> sleeper() {
    ChildProcess::StartResult started = ChildProcess::start("/bin/sleep", {"30"});
    return std::shared_ptr<ChildProcess>(std::move(started.process));
}

class RunRegisterTest : public ::testing::Test {
protected:
    std::shared_ptr<KillableRun> run(const std::string& name) { return std::make_shared<FakeRun>(name, log, app); }

    RunRegister app;
    std::vector<std::string> log;
};

TEST_F(RunRegisterTest, IsNewestFirstAndRemovesOnlyTheFirstEntry) {
    auto a = run("a");
    auto b = run("b");
    EXPECT_TRUE(app.AddThread(a));
    EXPECT_TRUE(app.AddThread(b));
    EXPECT_TRUE(app.AddThread(a));
    // Added in the order a, b, a, the newest stands in front. One removal of a then takes the
    // front entry and leaves b, a: the older entry of the same run stays.
    EXPECT_EQ(app.Threads(), (std::vector<std::shared_ptr<KillableRun>>{a, b, a}));
    EXPECT_TRUE(app.RemoveThread(a.get()));
    EXPECT_EQ(app.Threads(), (std::vector<std::shared_ptr<KillableRun>>{b, a}));
    auto unlisted = run("c");
    EXPECT_TRUE(app.RemoveThread(unlisted.get()));  // nothing changes, still true
    EXPECT_EQ(app.Threads().size(), 2u);

    auto process = sleeper();
    ASSERT_TRUE(process);
    EXPECT_TRUE(app.AddProcess(process));
    EXPECT_TRUE(app.RemoveProcess(nullptr));
    EXPECT_EQ(app.Processes(), std::vector<std::shared_ptr<ChildProcess>>{process});
    EXPECT_TRUE(app.RemoveProcess(process.get()));
    EXPECT_TRUE(app.Processes().empty());
}

// A listed entry lives while the list holds it, even when its starter has
// let it go.
TEST_F(RunRegisterTest, OwnsWhatItLists) {
    auto a = run("a");
    std::weak_ptr<KillableRun> watch = a;
    app.AddThread(std::move(a));
    EXPECT_FALSE(watch.expired());
    // The temporary from lock() keeps the run alive until the call has returned. After that
    // statement the list's share and the temporary are both gone, so the watch expires.
    app.RemoveThread(watch.lock().get());
    EXPECT_TRUE(watch.expired());
}

TEST_F(RunRegisterTest, WorkersChangeItConcurrently) {
    std::vector<std::shared_ptr<KillableRun>> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(run(std::to_string(i)));
    std::vector<std::thread> workers;
    for (const auto& each : runs)
        workers.emplace_back([this, each] {
            // Each worker takes out one entry for each one it put in, and no other worker uses its
            // run. Whatever the interleaving, the list must end empty; a lost update would leave
            // an entry or crash.
            for (int i = 0; i < 2000; ++i) {
                app.AddThread(each);
                app.RemoveThread(each.get());
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_TRUE(app.Threads().empty());
}

TEST_F(RunRegisterTest, KillAllEndsThreadsNewestFirstThenProcessesAndForgetsThem) {
    app.AddThread(run("first"));
    app.AddThread(run("second"));
    auto process = sleeper();
    ASSERT_TRUE(process);
    app.AddProcess(process);
    app.KillAll();
    // The exact log also shows that KillAll neither silences nor waits.
    EXPECT_EQ(log, (std::vector<std::string>{"end second", "end first"}));
    EXPECT_TRUE(app.Threads().empty());
    EXPECT_TRUE(app.Processes().empty());
    EXPECT_FALSE(process->kill()) << "the process was killed already";
}

TEST_F(RunRegisterTest, EndAllForExitSilencesEveryThreadBeforeWaitingAndKillsNothing) {
    app.AddThread(run("first"));
    app.AddThread(run("second"));
    auto process = sleeper();
    ASSERT_TRUE(process);
    app.AddProcess(process);
    app.EndAllForExit();
    // Comparing the whole log proves that both runs were silenced before the first wait. Silencing
    // and waiting run by run would give "silence second", "wait second" at the start.
    EXPECT_EQ(log, (std::vector<std::string>{"silence second", "silence first", "wait second", "wait first"}));
    EXPECT_EQ(app.Processes().size(), 1u);
    EXPECT_TRUE(process->kill()) << "the process was left running";
    // The exit path left the process listed and running, so the test kills it and takes it out
    // itself.
    app.RemoveProcess(process.get());
}

}  // namespace
}  // namespace qel

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
