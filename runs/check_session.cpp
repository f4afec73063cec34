// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/check_session.h"

#include "compiler/diagnostics.h"
#include "compiler/test_compile.h"
#include "core/run_console.h"
#include "platform/worker_thread.h"
#include "runs/app_services.h"
#include "runs/checks/check_lines.h"
#include "runs/run_registry.h"

#include <sstream>

namespace qel {

namespace {
// How long the exit prompt waits for a forced session's thread to be gone.
constexpr int kForceExitWaitMs = 2000;

// A missing term counts as zero nodes, so Keep can add both sides of a check without testing which
// of them exist.
std::size_t nodesOf(const std::shared_ptr<const engine::TermSnapshot>& term) { return term ? term->nodes.size() : 0; }
}  // namespace

// The pointer leads into the checks vector and is good only while the report lives and the vector
// stays unchanged. Files that did not compile have no entry there, so null does not mean that all
// of them were checked.
const CheckedItem* CheckReport::firstFailure() const {
    for (const CheckedItem& item : checks)
        if (!item.result.passed)
            return &item;
    return nullptr;
}

// Paths are compared as plain text, so testFile must be spelled as it was in the session's
// TestFile. If two checks share a line, the one that ran first is found.
const CheckedItem* CheckReport::find(const std::string& testFile, int line) const {
    for (const CheckedItem& item : checks)
        if (item.testFile == testFile && item.pos.line == line)
            return &item;
    return nullptr;
}

CheckSession::CheckSession(std::vector<TestFile> files, std::vector<std::filesystem::path> standardDirs,
                           const CheckSettings& settings, Links links)
    : m_files(std::move(files)),
      m_standardDirs(std::move(standardDirs)),
      m_settings(settings),
      m_links(std::move(links)) {}

CheckSession::~CheckSession() = default;

void CheckSession::Start() {
    // The closure owns a reference to the session, so the object outlives its thread even if the
    // caller drops it. The session must already be held by a shared_ptr, or shared_from_this
    // throws.
    auto self = shared_from_this();
    m_thread = runs::startListed(self, [self] { self->ThreadMain(); }, {0, ThreadPriority::BelowNormal});
}

// The session's whole course: each file goes through CheckFile, which compiles it and runs its
// checks into the report; then come the summary, the release of cursor and indicator, the removal
// from the thread list and the callback. Exceptions are caught per file, so the loop goes on and
// End still balances Begin.
void CheckSession::ThreadMain() {
    Begin();
    auto report = std::make_shared<CheckReport>();
    // After a stop the file that was being checked says where it stopped.
    for (const TestFile& file : m_files) {
        if (report->stopped)
            break;
        try {
            CheckFile(file, *report);
        } catch (const std::exception& error) {
            // Memory for a compile, say: that file's checks are not run.
            Write(notCompiledLine(file.path) + " (" + error.what() + ")");
            report->notCompiled.push_back(file.path);
        }
    }
    if (report->stopped)
        Write("Stopped at line " + std::to_string(report->stoppedAt) + ": the checks from there on were not run");
    Write(summaryLine(report->passed, report->failed));
    End();
    runs::removeThread(this);
    // Moved out of the session so that whatever the callback captured is released when this
    // function returns, not when the session dies; a captured reference to the session itself
    // would otherwise keep it alive.
    auto ended = std::move(m_links.ended);
    if (ended && !m_silenced)
        ended(this, report);
}

void CheckSession::CheckFile(const TestFile& file, CheckReport& report) {
    Write(testFileHeading(file.path));
    vrk::TestCompile compile;
    if (!Compile(file, compile)) {
        Write(notCompiledLine(file.path));
        report.notCompiled.push_back(file.path);
        return;
    }
    const std::vector<vrk::CheckItem>& checks = compile.file.checks;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        CheckedItem item{file.path, checks[i].pos, checks[i].text, checks[i].relation, {}, {}};
        // The parsed checks and their compiled forms are matched by index, so both lists must have
        // the same order and length.
        item.result =
            runCheck(checks[i], compile.checks[i], m_settings, checkProgramName(file.path, checks[i]), &m_stop);
        // A stopped check gets no line and no place in the counts: a stop during the third of five
        // passing checks ends in "2 passed, 0 failed".
        if (item.result.stopped) {
            report.stopped = true;
            report.stoppedAt = checks[i].pos.line;
            return;
        }
        item.line = checkLine(checks[i], item.result);
        Write(item.line);
        (item.result.passed ? report.passed : report.failed) += 1;
        // Terms must be trimmed before the item is moved into the report.
        Keep(item);
        report.checks.push_back(std::move(item));
    }
}

bool CheckSession::Compile(const TestFile& file, vrk::TestCompile& compile) {
    std::ostringstream messages;
    vrk::Diagnostics diagnostics(messages, file.compile.warnings, vrk::MessageForm::Standard);
    compile = vrk::compileTestFile({file.path, {}, std::nullopt}, file.compile, m_standardDirs, diagnostics);
    // The compiler's messages are gathered first and then passed on line by line, because Write
    // adds a line end of its own.
    std::istringstream lines(messages.str());
    for (std::string line; std::getline(lines, line);)
        Write(line);
    return compile.compiled;
}

// The terms of the first failures are kept whole; once the session holds
// many nodes, later failures keep none.
void CheckSession::Keep(CheckedItem& item) {
    const std::size_t nodes = nodesOf(item.result.got) + nodesOf(item.result.expected);
    // With 1,500,000 nodes kept, a failure of 600,000 would reach 2,100,000 and loses its terms;
    // the total stays as it was, so a later one of 400,000 still fits.
    if (m_keptNodes + nodes > kMostKeptNodes) {
        item.result.got.reset();
        item.result.expected.reset();
        return;
    }
    m_keptNodes += nodes;
}

void CheckSession::Write(const std::string& line) {
    if (m_links.console && !m_silenced)
        m_links.console->writeString(line + "\n");
}

// The wait cursor and the run indicator, as an execution has them.
void CheckSession::Begin() {
    app::waitCursor(1);
    app::runIndicatorStart();
}

void CheckSession::End() {
    app::waitCursor(-1);
    app::runIndicatorStop();
}

void CheckSession::Silence() {
    // The flag is set before the stop request, so lines written while the session winds down are
    // already dropped. It is atomic because the session's thread reads it.
    m_silenced = true;
    RequestStop();
}

bool CheckSession::WaitEnded(int timeoutMs) { return runs::waitEnded(m_thread, timeoutMs); }

void CheckSession::ForceExit() {
    Silence();
    // Waits for a limited time and ignores the outcome; a thread that needs longer still owns the
    // session through the closure made in Start.
    WaitEnded(kForceExitWaitMs);
}

}  // namespace qel
