// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Check of the Build menu: the checks of some test files, run one after
// another on a worker thread of their own, each in the interpreter on a
// thread with the interpreter's stack.  The console shows what qel --check
// prints, each test file's lines under a heading that names it (so that a
// double-click on a check's line finds the check), and the session keeps a
// report of every check for the run explorer.  Stop ends the check that
// runs at its next step; the checks after it are not run.

#include "compiler/options.h"
#include "platform/killable_run.h"
#include "runs/checks/check_run.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel {

class RunConsole;
class WorkerThread;

// One check as a Check ran it.
struct CheckedItem {
    std::string testFile;  // as the heading names it
    vrk::SourcePos pos;    // of "check"
    std::string text;      // "_fact _3 == 6"
    vrk::CheckRelation relation = vrk::CheckRelation::Equal;
    std::string line;  // as the console shows it
    CheckResult result;
};

struct CheckReport {
    std::vector<CheckedItem> checks;       // in the order they ran
    std::vector<std::string> notCompiled;  // test files whose checks were not run
    std::size_t passed = 0;
    std::size_t failed = 0;
    bool stopped = false;
    int stoppedAt = 0;  // the line of the check that Stop ended

    const CheckedItem* firstFailure() const;
    // The check at `line` of `testFile`, or null.
    const CheckedItem* find(const std::string& testFile, int line) const;
};

class CheckSession final : public KillableRun, public std::enable_shared_from_this<CheckSession> {
public:
    struct TestFile {
        std::string path;
        vrk::Options compile;  // the compiler's options for it, read when Check was given
    };
    struct Links {
        std::shared_ptr<RunConsole> console;  // null: the lines go nowhere
        // Called on the session's thread once it is done with the console;
        // not after Silence.
        std::function<void(const CheckSession*, const std::shared_ptr<const CheckReport>&)> ended;
    };

    // Terms kept for the explorer, over all failed checks of a session:
    // beyond this many nodes the later failures keep none.
    static constexpr std::size_t kMostKeptNodes = 2'000'000;

    CheckSession(std::vector<TestFile> files, std::vector<std::filesystem::path> standardDirs,
                 const CheckSettings& settings, Links links);
    ~CheckSession() override;

    // Enters the application's thread list and starts the thread; throws
    // when the thread cannot be created (the session is then not listed).
    void Start();
    void RequestStop() { m_stop.requestStop(); }
    bool IsStopRequested() const { return m_stop.requested(); }

    void ForceExit() override;
    void Silence() override;
    bool WaitEnded(int timeoutMs) override;

private:
    void ThreadMain();
    void CheckFile(const TestFile& file, CheckReport& report);
    // Compiles the test file, its messages to the console; nothing when it
    // does not compile.
    bool Compile(const TestFile& file, vrk::TestCompile& compile);
    void Keep(CheckedItem& item);
    void Write(const std::string& line);
    void Begin();
    void End();

    const std::vector<TestFile> m_files;
    const std::vector<std::filesystem::path> m_standardDirs;
    const CheckSettings m_settings;
    Links m_links;
    CheckStop m_stop;
    std::shared_ptr<WorkerThread> m_thread;
    std::atomic<bool> m_silenced{false};
    std::size_t m_keptNodes = 0;
};

}  // namespace qel
