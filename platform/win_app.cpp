// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win_app.h"

#include "platform/killable_run.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/worker_thread.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

// Keeps the process-wide lists of running worker threads and child processes, and a nested count
// for the busy cursor. One lock guards the lists and the count; killing, waiting and cursor
// changes happen after it is let go, on copies of the lists or on flags. The application object
// registers itself here on construction and is reached through this pointer. The free functions at
// the end turn system errors and file times into text.
std::atomic<CWinApp*> s_app{nullptr};

// Takes the first entry for `address` out of the list; the entry is returned
// so that its object is released outside the lock.
template <class T>
std::shared_ptr<T> takeFirst(std::vector<std::shared_ptr<T>>& list, const T* address) {
    auto it = std::find_if(list.begin(), list.end(), [address](const auto& entry) { return entry.get() == address; });
    if (it == list.end())
        return nullptr;
    // Moved out before the erase, so that erasing destroys only an empty pointer. If the same
    // object was added twice, the later entry stays.
    std::shared_ptr<T> found = std::move(*it);
    list.erase(it);
    return found;
}

}  // namespace

CWinApp::CWinApp() {
    s_app.store(this);
    // An exception that escapes a worker thread's body shows in a box.
    qel::setThreadFailureReport([](const char* what) {
        qel::showMessage(QStringLiteral("A worker thread ended with an error: %1").arg(QString::fromLocal8Bit(what)),
                         qel::MessageIcon::Error);
    });
}

CWinApp::~CWinApp() {
    CWinApp* self = this;
    // Only the object still registered clears the pointer and the failure report, so destroying an
    // older one leaves a newer one's in place. The exchange writes what it found into its first
    // argument, hence the local copy of this.
    if (s_app.compare_exchange_strong(self, nullptr))
        qel::setThreadFailureReport({});
}

CWinApp* CWinApp::instance() { return s_app.load(); }

bool CWinApp::AddThread(std::shared_ptr<qel::KillableRun> thread) {
    std::lock_guard guard(m_lock);
    // Newest first, which is also the order in which KillAll and EndAllForExit walk.
    m_threads.insert(m_threads.begin(), std::move(thread));
    return true;
}

bool CWinApp::RemoveThread(const qel::KillableRun* thread) {
    // Declared before the guard, so it is destroyed after the lock is released: if this was the
    // last reference, the object's destructor runs unlocked and may call back into this class. The
    // answer is true even when nothing was found.
    std::shared_ptr<qel::KillableRun> gone;
    std::lock_guard guard(m_lock);
    gone = takeFirst(m_threads, thread);
    return true;
}

bool CWinApp::AddProcess(std::shared_ptr<qel::ChildProcess> process) {
    std::lock_guard guard(m_lock);
    m_processes.insert(m_processes.begin(), std::move(process));
    return true;
}

bool CWinApp::RemoveProcess(const qel::ChildProcess* process) {
    std::shared_ptr<qel::ChildProcess> gone;
    std::lock_guard guard(m_lock);
    gone = takeFirst(m_processes, process);
    return true;
}

std::vector<std::shared_ptr<qel::KillableRun>> CWinApp::Threads() const {
    std::lock_guard guard(m_lock);
    return m_threads;
}

std::vector<std::shared_ptr<qel::ChildProcess>> CWinApp::Processes() const {
    std::lock_guard guard(m_lock);
    return m_processes;
}

void CWinApp::KillAll() {
    // Snapshots: an ended thread removes itself from the list while we walk,
    // and it must find itself gone already.
    for (const auto& thread : Threads()) {
        // The copied list still holds a reference, so the object outlives its removal and the call
        // that follows.
        RemoveThread(thread.get());
        thread->ForceExit();
    }
    // Copied only after the threads were dealt with, so a process added in the meantime is
    // included.
    for (const auto& process : Processes()) {
        RemoveProcess(process.get());
        process->kill();
    }
}

void CWinApp::EndAllForExit() {
    const auto threads = Threads();
    // A pass of its own, so that every thread has been silenced before the first wait begins.
    // Child processes are left alone here, and no entry is taken off the list.
    for (const auto& thread : threads)
        thread->Silence();
    for (const auto& thread : threads)
        thread->WaitEnded(1000);
}

// Calls nest: the codes 1, 1, -1, -1 take the count through 1, 2, 1, 0, and only the first and
// last change the cursor. A -1 at zero and any other code do nothing.
void CWinApp::DoWaitCursor(int code) {
    bool begin = false;
    bool end = false;
    {
        std::lock_guard guard(m_lock);
        if (code == 1) {
            begin = m_nWaitCursor == 0;
            ++m_nWaitCursor;
        } else if (code == -1) {
            if (m_nWaitCursor == 1) {
                m_nWaitCursor = 0;
                end = true;
            } else if (m_nWaitCursor > 1) {
                --m_nWaitCursor;
            }
        }
    }
    // Done outside the lock, because on the user-interface thread the task runs at once, inside
    // this call.
    if (begin)
        qel::onUiThread([] { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); });
    if (end)
        qel::onUiThread([] {
            // Override cursors form a stack, so the single push made at the start is undone by a
            // single pop.
            if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        });
}

int CWinApp::WaitCursorCount() const {
    std::lock_guard guard(m_lock);
    return m_nWaitCursor;
}

void CWinApp::ShowLastError() {
    // errno is read before anything else, as later calls may overwrite it. A sink that returns
    // false, or no sink at all, leads to the message box.
    const QString text = qel::systemErrorText(errno);
    // In the console the text is a line of its own, as the system's own
    // message texts end with a line break.
    if (m_lastErrorSink && m_lastErrorSink(text + QLatin1Char('\n')))
        return;
    qel::Message message;
    message.text = text;
    message.caption = QStringLiteral("GetLastError");
    message.icon = qel::MessageIcon::Information;
    qel::showMessage(message);
}

QString CWinApp::GetBuildStamp() const { return qel::fileBuildStamp(QCoreApplication::applicationFilePath()); }

namespace qel {

void onUiThread(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread())
        task();
    else
        QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

QString systemErrorText(int errorNumber) {
    char buffer[256] = {};
    // The GNU variant may return a static text instead of filling the buffer.
    const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
    // The system's texts come in the locale's encoding, not necessarily UTF-8.
    return QString::fromLocal8Bit(text ? text : buffer);
}

QString fileBuildStamp(const QString& programPath) {
    const QFileInfo info(programPath);
    if (programPath.isEmpty() || !info.exists())
        return QStringLiteral("0.1b");
    // Two digits each for year, month, day, hour and minute in local time, so stamps of one
    // century sort by age as plain text.
    return info.lastModified().toLocalTime().toString(QStringLiteral("yyMMddHHmm"));
}

}  // namespace qel
