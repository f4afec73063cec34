// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: starts the environment (settings, recent list,
// main window, the workspace to reopen), offers the services the other
// parts call (the register of running threads and compiler processes, the
// shared wait cursor, the run indicator, the last system error, the build
// stamp, the printer), and asks at exit whether running threads and compiler
// processes are to be killed.

#include "platform/run_register.h"
#include "runs/app_services.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <vector>

class CMainFrame;
class CProject;
class QPrinter;

namespace qel {
class ChildProcess;
class KillableRun;
// The exit prompt's text for the numbers of listed processes and threads.
QString exitPromptText(int processes, int threads);
// The file the window's arguments name (the first that is no option), or empty.
QString namedFile(const QStringList& arguments);
// The build stamp of the file at `programPath`, "0.1b" when its status cannot be read.
QString fileBuildStamp(const QString& programPath);
}  // namespace qel

class CQelApp final : public QApplication, public qel::RunServices {
    Q_OBJECT
public:
    CQelApp(int& argc, char** argv);
    ~CQelApp() override;

    // The running application, or nullptr when the program's application
    // object is not a CQelApp.
    static CQelApp* instance();

    // Start-up with the program's arguments (without the program name);
    // false when the main window cannot be made or the named workspace
    // cannot be opened.
    bool InitInstance(const QStringList& arguments);
    // After the message loop: the exit prompt again, the recent list and the
    // preview's page count; then the main window goes.
    int ExitInstance();

    // The main window's close: the exit prompt and the saving of modified
    // workspaces; false keeps it open.
    bool OnCloseMainWindow();
    // The exit prompt, then the offer to save modified workspaces.
    bool SaveAllModified();
    // The session is ending (the user logs out): the same exit prompt and
    // offer to save as closing the window; false asks to cancel the logout.
    bool QueryEndSession();
    // Asks to kill listed threads and processes (when there are any).
    void ExitPrompt();

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    // Opens a workspace file as the user asked for it.
    CProject* OpenWorkspace(const QString& path);
    // A file the desktop hands over (dropped on the window, or opened from a
    // file manager): a program or library in the workspace that lists it,
    // anything else as a workspace.
    void OpenFromDesktop(const QString& path);

    // The register of what runs (newest first).  See qel::RunRegister.
    bool AddThread(std::shared_ptr<qel::KillableRun> thread) { return m_runs.AddThread(std::move(thread)); }
    bool RemoveThread(const qel::KillableRun* thread) { return m_runs.RemoveThread(thread); }
    bool AddProcess(std::shared_ptr<qel::ChildProcess> process) { return m_runs.AddProcess(std::move(process)); }
    bool RemoveProcess(const qel::ChildProcess* process) { return m_runs.RemoveProcess(process); }
    std::vector<std::shared_ptr<qel::KillableRun>> Threads() const { return m_runs.Threads(); }
    std::vector<std::shared_ptr<qel::ChildProcess>> Processes() const { return m_runs.Processes(); }

    // 1 begins a wait cursor, -1 ends one, any other code is ignored.  The
    // busy cursor shows while the count is above 0; callable from any thread
    // (the cursor itself is changed on the user-interface thread).
    void DoWaitCursor(int code) override;
    int WaitCursorCount() const;
    // Shows the text of the calling thread's last system error (errno): in
    // the active workspace's console, or in a box without one.
    void ShowLastError();
    // Modification time of the program file, "%y%m%d%H%M", or "0.1b".
    QString GetBuildStamp() const;
    // The printer that Print Setup changes and Print and Print Preview use.
    QPrinter* Printer();
    // Pages the print preview shows side by side (0: its own choice).  Read
    // from "PreviewPages" at start-up and written back at exit when not 0.
    int PreviewPages() const { return m_nNumPreviewPages; }
    void SetPreviewPages(int pages) { m_nNumPreviewPages = pages; }
    // The main window's run indicator bar, set by the main window once it
    // has made its bars (nullptr: none).
    void SetRunIndicator(CRunIndicator* indicator) { m_pRunIndicator = indicator; }

    // qel::RunServices
    qel::RunRegister& Runs() override { return m_runs; }
    CRunIndicator* RunIndicator() override { return m_pRunIndicator; }

private:
    void InstallRunExplorer();
    void ConnectSession();

    std::unique_ptr<CMainFrame> m_pMainFrame;
    std::unique_ptr<QPrinter> m_pPrinter;
    int m_nNumPreviewPages = 0;
    CRunIndicator* m_pRunIndicator = nullptr;
    qel::RunRegister m_runs;
    mutable std::mutex m_cursorLock;
    int m_nWaitCursor = 0;
};
