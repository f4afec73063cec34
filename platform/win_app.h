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
#include <mutex>
#include <vector>

class QPrinter;

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The one application object, or nullptr before it exists and after it is gone.
    static CWinApp* instance();

    // Registers of worker-thread objects and process handles, newest first.
    // Removing an entry that is not listed changes nothing; all return true.
    bool AddThread(void* thread);
    bool RemoveThread(void* thread);
    bool AddProcess(void* process);
    bool RemoveProcess(void* process);
    std::vector<void*> Threads() const;
    std::vector<void*> Processes() const;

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

    // How the exit prompt ends a listed thread or process when the user asks
    // for it.  The thread killer suspends the thread for good, runs its exit
    // operation and deletes its object; the process killer terminates the
    // process (exit code 3) and closes its handle.  Registered by the code
    // that starts threads and processes; without one, nothing is killed.
    using Killer = std::function<void(void*)>;
    void SetThreadKiller(Killer killer);
    void SetProcessKiller(Killer killer);
    // Ends every listed thread and process, newest first.  Killed processes
    // leave the list, so that a later prompt neither counts nor reuses them.
    void KillAll();

protected:
    // Where ShowLastError sends its text when a workspace is active; returns
    // false when there is no such workspace console (a box is shown then).
    std::function<bool(const QString&)> m_lastErrorSink;

private:
    mutable std::mutex m_lock;
    std::vector<void*> m_threads;
    std::vector<void*> m_processes;
    int m_nWaitCursor = 0;
    Killer m_threadKiller;
    Killer m_processKiller;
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
