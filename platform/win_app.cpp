#include "platform/win_app.h"

#include "platform/message_box.h"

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

std::atomic<CWinApp*> s_app{nullptr};

void removeFirst(std::vector<void*>& list, void* value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

CWinApp::CWinApp() { s_app.store(this); }

CWinApp::~CWinApp() {
    CWinApp* self = this;
    s_app.compare_exchange_strong(self, nullptr);
}

CWinApp* CWinApp::instance() { return s_app.load(); }

bool CWinApp::AddThread(void* thread) {
    std::lock_guard guard(m_lock);
    m_threads.insert(m_threads.begin(), thread);
    return true;
}

bool CWinApp::RemoveThread(void* thread) {
    std::lock_guard guard(m_lock);
    removeFirst(m_threads, thread);
    return true;
}

bool CWinApp::AddProcess(void* process) {
    std::lock_guard guard(m_lock);
    m_processes.insert(m_processes.begin(), process);
    return true;
}

bool CWinApp::RemoveProcess(void* process) {
    std::lock_guard guard(m_lock);
    removeFirst(m_processes, process);
    return true;
}

std::vector<void*> CWinApp::Threads() const {
    std::lock_guard guard(m_lock);
    return m_threads;
}

std::vector<void*> CWinApp::Processes() const {
    std::lock_guard guard(m_lock);
    return m_processes;
}

void CWinApp::SetThreadKiller(Killer killer) {
    std::lock_guard guard(m_lock);
    m_threadKiller = std::move(killer);
}

void CWinApp::SetProcessKiller(Killer killer) {
    std::lock_guard guard(m_lock);
    m_processKiller = std::move(killer);
}

void CWinApp::KillAll() {
    Killer killThread;
    Killer killProcess;
    {
        std::lock_guard guard(m_lock);
        killThread = m_threadKiller;
        killProcess = m_processKiller;
    }
    // Snapshots: a killed thread removes itself from the list while we walk.
    if (killThread)
        for (void* thread : Threads()) {
            killThread(thread);
            RemoveThread(thread);
        }
    if (killProcess)
        for (void* process : Processes()) {
            killProcess(process);
            RemoveProcess(process);
        }
}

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
    if (begin)
        qel::onUiThread([] { QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); });
    if (end)
        qel::onUiThread([] {
            if (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
        });
}

int CWinApp::WaitCursorCount() const {
    std::lock_guard guard(m_lock);
    return m_nWaitCursor;
}

void CWinApp::ShowLastError() {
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

QString CWinApp::GetBuildStamp() const {
    return qel::fileBuildStamp(QCoreApplication::applicationFilePath());
}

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
    return QString::fromLocal8Bit(text ? text : buffer);
}

QString fileBuildStamp(const QString& programPath) {
    const QFileInfo info(programPath);
    if (programPath.isEmpty() || !info.exists())
        return QStringLiteral("0.1b");
    return info.lastModified().toLocalTime().toString(QStringLiteral("yyMMddHHmm"));
}

}  // namespace qel
