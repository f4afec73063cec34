// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: starts the environment (settings, recent list,
// workspace template, main window, the workspace to reopen), carries the
// application's commands, and asks at exit whether running threads and
// compiler processes are to be killed.

#include "platform/win_app.h"

#include <QString>
#include <QStringList>
#include <memory>

class CDocManager;
class CWorkspaceCommands;
class CMainFrame;
class CDocument;
class QPrinter;

namespace qel {
// The exit prompt's text for the numbers of listed processes and threads.
QString exitPromptText(int processes, int threads);
}  // namespace qel

class CQelApp final : public CWinApp {
public:
    CQelApp();
    ~CQelApp() override;

    static CQelApp* instance();

    // Start-up with the program's arguments (without the program name);
    // false when the main window cannot be made or the named workspace
    // cannot be opened.
    bool InitInstance(const QStringList& arguments);
    // After the message loop: the exit prompt again, then the recent list.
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

    void DoWaitCursor(int code) override;
    QString GetBuildStamp() const override;

    CMainFrame* MainFrame() const { return m_pMainFrame.get(); }
    CDocManager* DocManager() const { return m_pDocManager; }
    QPrinter* Printer() override;

    // Opens a workspace file as the user asked for it.
    CDocument* OpenWorkspace(const QString& path);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

private:
    void InstallRunExplorer();
    void OpenRecent(int index);

    std::unique_ptr<CMainFrame> m_pMainFrame;
    CDocManager* m_pDocManager = nullptr;  // owned by the main frame
    std::unique_ptr<CWorkspaceCommands> m_pWorkspaceCommands;
    std::unique_ptr<QPrinter> m_pPrinter;
};
