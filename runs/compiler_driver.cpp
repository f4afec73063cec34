// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/compiler_driver.h"

#include "core/run_console.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/worker_thread.h"
#include "runs/app_services.h"

#include <QString>

namespace qel {

namespace {

// A silenced runner's thread ends within this time; the exit prompt waits no longer.
constexpr int kForceExitWaitMs = 2000;

// Shows an error box from the standard string built here; both the runner and startCompiler report
// through it.
void showDriverError(const std::string& text) { showMessage(QString::fromStdString(text), MessageIcon::Error); }

}  // namespace

// The result is at least 1 for non-empty input, so the caller's erase loop ends. With "ab\ncd" the
// last line feed is at index 2, so 3 bytes go first; the next call finds neither mark in "cd" and
// returns 2, so an unfinished line is not held back.
std::size_t nextChunkLength(std::string_view pending) {
    const std::string_view window = pending.substr(0, CPollingThread::kChunkBytes);
    std::size_t cut = window.find_last_of('\n');
    if (cut == std::string_view::npos)
        cut = window.find_last_of('-');
    return cut == std::string_view::npos ? window.size() : cut + 1;
}

void CPollingThread::Start() {
    // The captured pointer keeps the runner alive until ThreadMain returns, even after
    // removeThread has dropped it from the list. The runner must therefore already be owned by a
    // shared_ptr, as startCompiler arranges.
    auto self = shared_from_this();
    m_thread = runs::startListed(self, [self] { self->ThreadMain(); }, {0, ThreadPriority::AboveNormal});
}

void CPollingThread::ThreadMain() {
    if (InitInstance())
        Run();
    else
        ExitInstance();
    runs::removeThread(this);
    // The callback is moved out first, because clearing the links releases the console and the
    // other callback before the owner hears of the end.
    std::function<void()> runEnded = std::move(m_job.links.runEnded);
    m_job.links = {};
    if (runEnded && !IsSilenced())
        runEnded();
}

bool CPollingThread::InitInstance() {
    // The lock is held across the write, so once Silence has set the flag and returned, the runner
    // writes nothing more to the console.
    std::lock_guard lock(m_lock);
    if (!m_silenced && m_job.links.console)
        m_job.links.console->writeString(kStartMessage);
    return true;
}

int CPollingThread::Run() {
    // Both calls are evened out by ExitInstance, which Run therefore calls on the normal path and
    // after an exception.
    app::waitCursor(1);
    app::runIndicatorStart();
    try {
        PollUntilDrained();
    } catch (...) {
        {
            // The inner block frees the lock before IsSilenced takes the same non-recursive mutex,
            // and before the message box can hold up a caller of Silence.
            std::lock_guard lock(m_lock);
            if (!m_silenced && m_job.links.console)
                m_job.links.console->consolePrintf("thread error\n");
        }
        if (!IsSilenced())
            showDriverError("thread error (stack overflow)\n");
        ExitInstance();
        return 2;
    }
    ExitInstance();
    return 1;
}

void CPollingThread::PollUntilDrained() {
    ChildProcess& process = *m_job.process;
    std::string pending;
    Shown shown = Shown::Waiting;
    bool ended = false;
    while (!IsSilenced()) {
        // The end is looked for before the read. The other way round, output written between an
        // empty read and the check would be lost. The flag also makes the removal from the process
        // list happen only once.
        if (!ended && process.hasEnded()) {
            ended = true;
            runs::removeProcess(&process);
        }
        const ChildProcess::ReadStatus status = process.readAvailable(pending);
        while (!pending.empty()) {
            const std::size_t length = nextChunkLength(pending);
            if (!Show(std::string_view(pending).substr(0, length), shown))
                return;
            // The view passed to Show points into this string, so the bytes may go only after the
            // call.
            pending.erase(0, length);
        }
        // Everything the compiler wrote before it ended is in the pipe by now.
        if (ended && status != ChildProcess::ReadStatus::Data)
            return;
        // After a read that brought data the loop reads again at once, as more may be waiting.
        // Silence ends this sleep through wake, and the loop condition then sees the flag.
        if (status != ChildProcess::ReadStatus::Data)
            process.waitForEvent(-1);
    }
}

bool CPollingThread::Show(std::string_view text, Shown& shown) {
    std::lock_guard lock(m_lock);
    if (m_silenced)
        return false;
    RunConsole* console = m_job.links.console.get();
    // Without a console the piece still counts as shown, so the loop keeps emptying the pipe and
    // the compiler is not blocked by a full one.
    if (!console)
        return true;
    if (shown == Shown::Waiting) {
        shown = Shown::Showing;
        console->clear();
    }
    console->writeString(text);
    return true;
}

int CPollingThread::ExitInstance() {
    // Our pipe ends close with the process object once nobody lists it.
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(m_lock);
        process = std::move(m_job.process);
    }
    process.reset();
    // This comes after the process is released and before ThreadMain calls runEnded.
    if (m_job.notice == EndNotice::ToEditor && m_job.links.compilerDone && !IsSilenced())
        m_job.links.compilerDone();
    app::waitCursor(-1);
    app::runIndicatorStop();
    return 0;
}

bool CPollingThread::IsSilenced() {
    std::lock_guard lock(m_lock);
    return m_silenced;
}

void CPollingThread::Silence() {
    // The copy keeps the process object alive during wake even if ExitInstance releases its own
    // pointer meanwhile; after that release it is null. The flag is set before the wake, or the
    // runner could go back to sleep.
    std::shared_ptr<ChildProcess> process;
    {
        std::lock_guard lock(m_lock);
        m_silenced = true;
        process = m_job.process;
    }
    if (process)
        process->wake();
}

bool CPollingThread::WaitEnded(int timeoutMs) { return runs::waitEnded(m_thread, timeoutMs); }

// This does not kill the compiler: it silences the runner and waits a limited time, whether or not
// the thread has ended by then.
void CPollingThread::ForceExit() {
    Silence();
    WaitEnded(kForceExitWaitMs);
}

int startCompiler(const CompilerCommand& command, CompilerRunLinks links, EndNotice notice) {
    ChildProcess::StartResult started = ChildProcess::start(command.program, command.arguments);
    switch (started.failure) {
    case ChildProcess::StartFailure::OutputPipe: showDriverError("Error opening read pipe"); return 0;
    case ChildProcess::StartFailure::InputPipe: showDriverError("Error opening write pipe"); return 0;
    case ChildProcess::StartFailure::Spawn:
        showDriverError("Error 4712 (could not start vrk)\n" + command.program + "\n" + command.text() +
                        (command.notFound.empty() ? "" : "\n" + command.notFound));
        return 0;
    case ChildProcess::StartFailure::None: break;
    }
    std::shared_ptr<ChildProcess> process = std::move(started.process);
    // The process is listed before the runner starts, because the runner takes it off the list
    // when it sees the end, which may be at once.
    runs::addProcess(process);
    try {
        auto runner = std::make_shared<CPollingThread>();
        runner->SetJob({process, std::move(links), notice});
        runner->Start();
        return 1;
    } catch (...) {
        // Without a runner nobody would read the compiler or see it end.
        runs::removeProcess(process.get());
        process->kill();
        return 0;
    }
}

}  // namespace qel
