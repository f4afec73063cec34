// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/interpreter_run.h"

#include "core/run_console.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/worker_thread.h"
#include "runs/app_services.h"

#include <QFileInfo>
#include <QString>

namespace qel {

namespace {
// How long the exit prompt waits for a forced run's thread to be gone.
constexpr int kForceExitWaitMs = 2000;
}  // namespace

RunOptions storedRunOptions() {
    // Two readers are passed because some settings are read as unsigned 64-bit numbers and the
    // others through the general read.
    return runOptionsFromSettings([](const settings::Key& key) { return settings::read(key); },
                                  [](const settings::Key& key) { return settings::readUnsigned64(key); });
}

// The stored options are read once, at construction, so a later change of the settings applies
// only to runs created afterwards. The run also hands itself to the interpreter.
InterpreterRun::InterpreterRun(std::string fileName, Links links)
    : m_links(std::move(links)), m_interpreter(std::move(fileName), storedRunOptions(), *this) {}

InterpreterRun::~InterpreterRun() = default;

void InterpreterRun::Start(std::size_t stackBytes) {
    // The thread's function holds this pointer, so the run outlives its removal from the thread
    // list. Start therefore needs a run that is already owned by a shared_ptr.
    auto self = shared_from_this();
    m_interpreter.setStackBytes(stackBytes);
    m_thread = runs::startListed(self, [self] { self->ThreadMain(); },
                                 {stackBytes, ThreadPriority::BelowNormal, CInterpreter::kSmallestStackBytes});
}

void InterpreterRun::ThreadMain() {
    // The size the thread really has replaces the one requested in Start; when the thread reports
    // 0, the requested size stays.
    if (const std::size_t bytes = currentThreadStackBytes())
        m_interpreter.setStackBytes(bytes);
    if (m_interpreter.InitInstance())
        m_interpreter.Run();
    else
        m_interpreter.ExitInstance();
    // The order matters: the hint needs the console while the run is still listed, the levels are
    // given back next, and the owner is told last, when the run has left the list. A silenced run
    // does not tell the owner.
    WriteHint();
    ReleaseLevels();
    runs::removeThread(this);
    std::function<void(const InterpreterRun*)> ended = std::move(m_links.ended);
    if (ended && !m_silenced)
        ended(this);
}

// A line after the run (the output file is closed by then) for the two ends
// a student meets most: the step limit, and a program never compiled.
void InterpreterRun::WriteHint() {
    RunConsole* out = console();
    if (!out)
        return;
    // A run broken off without a stop request has met the step limit. The compile hint needs a run
    // that did not start, a file name that is not empty, and no such file on disk.
    const CInterpreter::Outcome outcome = m_interpreter.outcome();
    if (outcome == CInterpreter::Outcome::BrokenOff && !m_interpreter.stopWasRequested())
        out->writeString(kStepLimitHint);
    else if (outcome == CInterpreter::Outcome::NotRun && !m_interpreter.fileName().empty() &&
             !QFileInfo(QString::fromStdString(m_interpreter.fileName())).isFile())
        out->writeString(kCompileFirstHint);
}

// After a normal end both counts are 0 and nothing is sent. If the run ended after waitCursor(1)
// without its -1, the count is 1 and one -1 makes up for it. The counts are taken and zeroed under
// the lock, so no level is given back twice.
void InterpreterRun::ReleaseLevels() {
    int cursorLevels = 0;
    int indicatorLevels = 0;
    {
        std::lock_guard lock(m_balanceMutex);
        std::swap(cursorLevels, m_waitCursorLevels);
        std::swap(indicatorLevels, m_indicatorLevels);
    }
    for (; cursorLevels > 0; --cursorLevels)
        app::waitCursor(-1);
    for (; indicatorLevels > 0; --indicatorLevels)
        app::runIndicatorStop();
}

// Before Start there is no thread, and the answer is false.
bool InterpreterRun::IsFinished() const { return m_thread && m_thread->isFinished(); }

void InterpreterRun::RequestStop() { m_interpreter.requestStop(); }

// The stop is requested before the resume, so that a paused run finds the request when it goes on.
void InterpreterRun::Silence() {
    m_silenced = true;
    RequestStop();
    m_interpreter.resume();
}

bool InterpreterRun::WaitEnded(int timeoutMs) { return runs::waitEnded(m_thread, timeoutMs); }

// The wait is limited and its result is not used, so the caller goes on even if the thread is
// still running.
void InterpreterRun::ForceExit() {
    m_silenced = true;
    m_interpreter.ForceExit();
    WaitEnded(kForceExitWaitMs);
}

// Null means either silenced or no console, so callers test the result. Asking again for each
// write lets a silencing take effect between two writes.
RunConsole* InterpreterRun::console() { return m_silenced ? nullptr : m_links.console.get(); }

void InterpreterRun::messageBox(std::string_view text, BoxKind kind) {
    if (m_silenced)
        return;
    Message message;
    // The length is passed along because a string_view need not end with a zero byte.
    message.text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (kind == BoxKind::RunFailure) {
        message.caption = QStringLiteral("QEL");
        message.icon = MessageIcon::Error;
        message.systemModal = true;
    } else {
        message.icon = MessageIcon::Warning;
    }
    showMessage(message);
}

void InterpreterRun::waitCursor(int code) {
    {
        // Counts this run's own share of the application's wait cursor. A -1 without a matching 1
        // is dropped, so for 1, -1, -1 only the first two reach the application and another run's
        // level is not taken. Codes other than 1 and -1 are ignored.
        std::lock_guard lock(m_balanceMutex);
        if (code == 1)
            ++m_waitCursorLevels;
        else if (code == -1 && m_waitCursorLevels > 0)
            --m_waitCursorLevels;
        else
            return;
    }
    app::waitCursor(code);
}

void InterpreterRun::runIndicatorStart() {
    {
        std::lock_guard lock(m_balanceMutex);
        ++m_indicatorLevels;
    }
    app::runIndicatorStart();
}

void InterpreterRun::runIndicatorStop() {
    {
        std::lock_guard lock(m_balanceMutex);
        // As with the cursor, a stop without a start of this run is dropped, which also covers a
        // stop that comes after ReleaseLevels.
        if (m_indicatorLevels == 0)
            return;
        --m_indicatorLevels;
    }
    app::runIndicatorStop();
}

void InterpreterRun::failure(Failure kind, std::string_view text) { messageBox(text, boxKindOf(kind)); }

// Raises one level of each kind, which runEnded lowers again; ReleaseLevels covers a run that ends
// without that call.
void InterpreterRun::runStarted() {
    waitCursor(1);
    runIndicatorStart();
}

// The owner learns of the end from the thread's end (see ThreadMain), when
// the thread is done with the console as well.
void InterpreterRun::runEnded(RunOutcome how) {
    waitCursor(-1);
    runIndicatorStop();
    // The observer is told even when the run is silenced, as only console, boxes and the owner's
    // callback depend on that flag.
    if (m_links.observer)
        m_links.observer->runEnded(how);
}

bool InterpreterRun::observesReduction() { return m_links.observer && m_links.observer->observesReduction(); }

void InterpreterRun::passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    // This and the three calls below use the observer without a test, so they may be made only
    // when observesReduction has returned true.
    m_links.observer->passStarted(mark, graph, term);
}

void InterpreterRun::passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    m_links.observer->passEnded(mark, graph, term);
}

void InterpreterRun::reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                      const engine::Node* abstraction, const engine::Node* argument) {
    m_links.observer->reductionStarted(mark, graph, abstraction, argument);
}

void InterpreterRun::reductionEnded(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                    const engine::Node* result) {
    m_links.observer->reductionEnded(mark, graph, result);
}

}  // namespace qel
