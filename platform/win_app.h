// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object's services that every subsystem may call from any
// thread: the registers of running worker threads and compiler processes, the
// shared wait cursor, the display of the last system error, the build stamp and
// the run indicator bar.  The environment's CQelApp derives from CWinApp; code
// outside the shell reaches it through CWinApp::instance().

#include "platform/command.h"
#include "platform/run_indicator.h"

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QPrinter;

namespace qel {
class ChildProcess;
class KillableRun;
}  // namespace qel

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The one application object, or nullptr before it exists and after it is gone.
    static CWinApp* instance();

    // The lists of running worker threads and compiler processes, newest
    // first: the one register of what runs.  A listed entry is owned here, so
    // that the exit prompt's killing reaches a live object; an entry that has
    // left the list is never used again (a killed process in particular is
    // neither signalled nor waited on a second time).  Removing an entry that
    // is not listed changes nothing; all return true.
    bool AddThread(std::shared_ptr<qel::KillableRun> thread);
    bool RemoveThread(const qel::KillableRun* thread);
    bool AddProcess(std::shared_ptr<qel::ChildProcess> process);
    bool RemoveProcess(const qel::ChildProcess* process);
    std::vector<std::shared_ptr<qel::KillableRun>> Threads() const;
    std::vector<std::shared_ptr<qel::ChildProcess>> Processes() const;

    // 1 begins a wait cursor, -1 ends one, any other code is ignored.  The busy
    // cursor shows while the count is above 0; callable from any thread (the
    // cursor itself is changed on the user-interface thread).
    virtual void DoWaitCursor(int code);
    int WaitCursorCount() const;

    // Shows the text of the calling thread's last system error (errno).
    virtual void ShowLastError();

    // Modification time of the program file, "%y%m%d%H%M", or "0.1b".
    virtual QString GetBuildStamp() const;

    // The printer that Print Setup changes and Print and Print Preview use;
    // nullptr when the application keeps none.
    virtual QPrinter* Printer() { return nullptr; }
    // Pages the print preview shows side by side (0: its own choice).  Read
    // from "PreviewPages" at start-up and written back at exit when not 0.
    int m_nNumPreviewPages = 0;

    // Set by the main frame once it has created its bars.
    CRunIndicator* m_pRunIndicator = nullptr;

    // The exit prompt's Yes: every listed thread, newest first, leaves the
    // list and is ended (ForceExit), then every listed process leaves the
    // list and is killed; a later prompt neither counts nor reuses them.
    void KillAll();
    // For the end of the program when the user chose not to kill what runs:
    // every listed thread is silenced (an interpreter is also asked to stop)
    // and what ends within a moment is waited for, so that nothing writes
    // into an application that is being taken apart.  Processes are left
    // running.
    void EndAllForExit();

protected:
    // Where ShowLastError sends its text when a workspace is active; returns
    // false when there is no such workspace console (a box is shown then).
    std::function<bool(const QString&)> m_lastErrorSink;

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<qel::KillableRun>> m_threads;
    std::vector<std::shared_ptr<qel::ChildProcess>> m_processes;
    int m_nWaitCursor = 0;
};

namespace qel {
// Runs `task` on the user-interface thread: at once when called there,
// otherwise queued.  Dropped when no application object exists.
void onUiThread(std::function<void()> task);
// Text of a system error number in the user's language.
QString systemErrorText(int errorNumber);
// The build stamp of the file at `programPath`, "0.1b" when its status cannot be read.
QString fileBuildStamp(const QString& programPath);
}  // namespace qel
