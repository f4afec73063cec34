#include "runs/interpreter_run.h"

#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "platform/worker_thread.h"
#include "runs/app_services.h"
#include "runs/build_console.h"

#include <QFileInfo>
#include <QString>

namespace qel {

namespace {
// How long the exit prompt waits for a forced run's thread to be gone.
constexpr int kForceExitWaitMs = 2000;
}  // namespace

InterpreterRun::InterpreterRun(std::string fileName, Links links)
    : links_(std::move(links)), interpreter_(std::move(fileName), *this) {}

InterpreterRun::~InterpreterRun() = default;

void InterpreterRun::Start(std::size_t stackBytes) {
    auto self = shared_from_this();
    interpreter_.setStackBytes(stackBytes);
    runs::addThread(self);
    try {
        thread_ = WorkerThread::start([self] { self->ThreadMain(); },
                                      {stackBytes, ThreadPriority::BelowNormal});
    } catch (...) {
        runs::removeThread(this);
        throw;
    }
}

void InterpreterRun::ThreadMain() {
    interpreter_.setThreadStack(currentThreadStack());
    if (interpreter_.InitInstance())
        interpreter_.Run();
    else
        interpreter_.ExitInstance();
    WriteHint();
    ReleaseLevels();
    runs::removeThread(this);
    std::function<void(const InterpreterRun*)> ended = std::move(links_.ended);
    if (ended && !silenced_)
        ended(this);
}

// A line after the run (the output file is closed by then) for the two ends
// a student meets most: the step limit, and a program never compiled.
void InterpreterRun::WriteHint() {
    RunConsole* out = console();
    if (!out)
        return;
    const CInterpreter::Outcome outcome = interpreter_.outcome();
    if (outcome == CInterpreter::Outcome::BrokenOff && interpreter_.stopRequested.load() == 0)
        out->writeString(kStepLimitHint);
    else if (outcome == CInterpreter::Outcome::NotRun && !interpreter_.fileName().empty() &&
             !QFileInfo(QString::fromStdString(interpreter_.fileName())).isFile())
        out->writeString(kCompileFirstHint);
}

void InterpreterRun::ReleaseLevels() {
    int cursorLevels = 0;
    int indicatorLevels = 0;
    {
        std::lock_guard lock(balanceMutex_);
        std::swap(cursorLevels, waitCursorLevels_);
        std::swap(indicatorLevels, indicatorLevels_);
    }
    for (; cursorLevels > 0; --cursorLevels)
        app::waitCursor(-1);
    for (; indicatorLevels > 0; --indicatorLevels)
        app::runIndicatorStop();
}

bool InterpreterRun::IsFinished() const { return thread_ && thread_->isFinished(); }

void InterpreterRun::RequestStop() {
    interpreter_.MaxSteps.store(0);
    interpreter_.stopRequested.store(1);
}

void InterpreterRun::Silence() {
    silenced_ = true;
    RequestStop();
    interpreter_.resume();
}

bool InterpreterRun::WaitEnded(int timeoutMs) {
    if (!thread_ || thread_->isCurrentThread())
        return false;
    return thread_->wait(timeoutMs);
}

void InterpreterRun::ForceExit() {
    silenced_ = true;
    interpreter_.ForceExit();
    WaitEnded(kForceExitWaitMs);
}

RunConsole* InterpreterRun::console() { return silenced_ ? nullptr : links_.console.get(); }

std::int32_t InterpreterRun::readInt(const settings::Key& key) { return settings::read(key); }

std::uint64_t InterpreterRun::readUnsigned64(const settings::Key& key) { return settings::readUnsigned64(key); }

void InterpreterRun::messageBox(std::string_view text, BoxKind kind) {
    if (silenced_)
        return;
    Message message;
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
        std::lock_guard lock(balanceMutex_);
        if (code == 1)
            ++waitCursorLevels_;
        else if (code == -1 && waitCursorLevels_ > 0)
            --waitCursorLevels_;
        else
            return;
    }
    app::waitCursor(code);
}

void InterpreterRun::runIndicatorStart() {
    {
        std::lock_guard lock(balanceMutex_);
        ++indicatorLevels_;
    }
    app::runIndicatorStart();
}

void InterpreterRun::runIndicatorStop() {
    {
        std::lock_guard lock(balanceMutex_);
        if (indicatorLevels_ == 0)
            return;
        --indicatorLevels_;
    }
    app::runIndicatorStop();
}

void InterpreterRun::failure(Failure kind, std::string_view text) { messageBox(text, boxKindOf(kind)); }

void InterpreterRun::runStarted() {
    waitCursor(1);
    runIndicatorStart();
}

// The owner learns of the end from the thread's end (see ThreadMain), when
// the thread is done with the console as well.
void InterpreterRun::runEnded(RunOutcome how) {
    waitCursor(-1);
    runIndicatorStop();
    if (links_.observer)
        links_.observer->runEnded(how);
}

bool InterpreterRun::observesReduction() { return links_.observer && links_.observer->observesReduction(); }

void InterpreterRun::passStarted(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    links_.observer->passStarted(mark, graph, term);
}

void InterpreterRun::passEnded(const engine::PassMark& mark, engine::TermGraph& graph, const engine::Node* term) {
    links_.observer->passEnded(mark, graph, term);
}

void InterpreterRun::reductionStarted(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                      const engine::Node* abstraction, const engine::Node* argument) {
    links_.observer->reductionStarted(mark, graph, abstraction, argument);
}

void InterpreterRun::reductionEnded(const engine::ReductionMark& mark, engine::TermGraph& graph,
                                    const engine::Node* result) {
    links_.observer->reductionEnded(mark, graph, result);
}

}  // namespace qel
