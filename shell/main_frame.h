// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the workspace area with one window per open workspace,
// the menu bars IDR_MAINFRAME (no workspace) and IDR_WORKSPACE (a workspace
// window active), the standard toolbar, the build bar, the run indicator bar
// and the status bar.  Each menu and toolbar command is an action of this
// window connected to the slot that carries it out; what the actions offer
// follows the active window, its workspace and the bars (updateMenus).  The
// window opens, saves and closes the workspaces and saves the bars' layout
// when it closes.

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

class CChildFrame;
class CMainStatusBar;
class CProject;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;

namespace qel {
// The language guide that was installed with a program in `programFolder`
// (core/install_layout.h); "" when there is none.
QString findHelpGuide(const QString& programFolder);
}  // namespace qel

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    QMdiArea* mdiArea() const { return m_pMdiArea; }
    // The active workspace window; while the main window itself is inactive,
    // the one that was active.  nullptr without one.
    CChildFrame* activeMdiChild() const;
    QList<CChildFrame*> ChildFrames() const;
    // The open workspaces, in the order of their first windows.
    QList<CProject*> Workspaces() const;
    CProject* ActiveWorkspace() const;

    // The action of a command; its number is the key of its texts, prompt,
    // tooltip and keys.  nullptr for a number that is no command.
    QAction* Action(int id) const;
    const std::map<int, QAction*>& Actions() const { return m_actions; }

    // A new untitled workspace ("LCProj1", ...) in a window of its own;
    // nullptr when it could not be made.
    CProject* NewWorkspace();
    // Opens the file in a new window, or activates the window of the
    // workspace that already shows it; nullptr on failure (the workspace
    // has said why).
    CProject* OpenWorkspace(const QString& path);
    // Another window on an open workspace.
    CChildFrame* NewWindow(CProject* project);
    // Asks every window of the workspace whether it may close, then closes
    // them; false when one refused.
    bool CloseWorkspace(CProject* project);
    // Every editor writes its text back (asking when that fails), then every
    // modified workspace is offered for saving; false when the user cancels.
    bool SaveAllModified();
    // Every editor writes its text back; a failure is only reported.
    void SaveEditorsWithoutAsking();
    // Closes every workspace window without asking (the program ends).
    void CloseAllWorkspaces();

    // Asked when the window is about to close: false keeps it open.
    void SetCloseHandler(std::function<bool()> handler) { m_onClose = std::move(handler); }

    // The menu resource shown now: IDR_MAINFRAME or IDR_WORKSPACE.
    int CurrentMenuId() const { return m_nCurrentMenu; }
    QList<QMenu*> Menus(int menuId) const;
    QToolBar* StandardBar() const { return m_pToolBar; }
    QToolBar* BuildBar() const { return m_pBuildBar; }
    QToolBar* RunBar() const { return m_pRunBar; }
    CMainStatusBar* StatusBar() const { return m_pStatusBar; }

    // Bar layout in the settings store under "Settings\\Bars\\".
    void SaveBarState() const;
    void RestoreBarState();

    QMenu* createPopupMenu() override;

public slots:
    // Brings every action's enabled state, check mark and text in line with
    // the active window, its workspace and the bars; the menu bar and the
    // title follow too.  Connected to whatever changes them.
    void updateMenus();

signals:
    // Files dropped on the window, to be opened as workspaces.
    void filesDropped(const QStringList& paths);
    // Another workspace window became active (nullptr: none is left).
    void activeWorkspaceChanged(CProject* project);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void newWorkspace();
    void openWorkspace();
    void closeWorkspace();
    void saveWorkspace();
    void saveWorkspaceAs();
    void printSetup();
    void newEditorFile();
    void openEditorFile();
    void buildSettings();
    void workspaceProperties();
    void compile();
    void build();
    void execute();
    void pause();
    void stop();
    void newWindow();
    void arrangeIcons();
    void nextPane();
    void previousPane();
    void toggleToolBar();
    void toggleBuildBar();
    void toggleStatusBar();
    void toggleRunBar();
    void about();
    void showHelp();
    void contextHelp();

private:
    enum class BarClick { BarMenu, Nothing, NotABar };

    void createActions();
    void connectActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    QAction* makeAction(int id);
    QMenu* buildPopup(const char* title, int menuId, int popupIndex);
    void fillRecentFiles();
    void fillWindowList(QMenu* menu);
    void openRecent(int index);
    void applyMenuTexts(int menuId);
    void updateMenuBar();
    void updateTitle();
    void updateEditActions(const CChildFrame* child);
    void updateBuildActions(CProject* project);
    void setEnabled(std::initializer_list<int> ids, bool enabled);
    void toggleBar(QWidget* bar);
    void showHelpText(const QString& markdown);
    BarClick barClickOver(const QWidget* widget) const;
    void reactivateAfter(QWidget* closed);
    void keepFrameOnScreen();
    void checkFrameAfterRestore();

    CChildFrame* makeWindow(CProject* project);
    void placeWindow(CChildFrame* window);
    void watchWindow(CChildFrame* window);
    void onSubWindowActivated(QMdiSubWindow* window);
    void onWindowGone(const QPointer<CProject>& project);
    void updateCaptions(const CProject* project);
    QList<CChildFrame*> windowsOf(const CProject* project) const;
    QString workspaceFolder() const;

    QMdiArea* m_pMdiArea;
    std::map<int, QAction*> m_actions;
    std::function<bool()> m_onClose;
    QList<QMenu*> m_noWorkspaceMenus;
    QList<QMenu*> m_workspaceMenus;
    QMenu* m_pBarMenu = nullptr;
    QList<QAction*> m_windowListActions;
    QToolBar* m_pToolBar = nullptr;
    QToolBar* m_pBuildBar = nullptr;
    QToolBar* m_pRunBar = nullptr;
    CMainStatusBar* m_pStatusBar = nullptr;
    QPointer<QDialog> m_pHelpWindow;
    QPointer<CProject> m_pActiveWorkspace;
    int m_nCurrentMenu = 0;
    // Geometry changes still to look at after the window left the maximized state.
    static constexpr int kFrameChecks = 4;
    int m_nFrameChecks = 0;
};
