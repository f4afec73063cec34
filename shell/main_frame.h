// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the workspace area, menu bars IDR_MAINFRAME (no
// workspace) and IDR_WORKSPACE (a workspace window active), the standard
// toolbar, the build bar, the run indicator bar and the status bar.  It carries the bar and window commands
// and saves the bars' layout when it closes.

#include "platform/frame.h"

#include <QList>
#include <QPointer>
#include <functional>

class CDocManager;

namespace qel {
// The language guide that was installed with a program in `programFolder`
// (core/install_layout.h); "" when there is none.
QString findHelpGuide(const QString& programFolder);
}  // namespace qel

class CMainStatusBar;
class QDialog;
class QMenu;
class QToolBar;

class CMainFrame final : public CMDIFrameWnd {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    void SetDocManager(CDocManager* manager) { m_pDocManager = manager; }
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

    // Shows the menu bar of the state: IDR_WORKSPACE while a workspace window
    // is active.
    void UpdateMenuBar();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;
    void OnIdleUpdate() override;

    QMenu* createPopupMenu() override;

signals:
    // Files dropped on the window, to be opened as workspaces.
    void filesDropped(const QStringList& paths);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class BarClick { BarMenu, Nothing, NotABar };
    BarClick barClickOver(const QWidget* widget) const;
    void reactivateAfter(QWidget* closed);
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    QMenu* buildPopup(const char* title, int menuId, int popupIndex);
    void fillRecentFiles(QMenu* menu);
    void fillWindowList(QMenu* menu);
    void toggleBar(QWidget* bar);
    void arrangeIcons();
    void showHelp();
    void showHelpText(const QString& markdown);
    void updateTitle();

    CDocManager* m_pDocManager = nullptr;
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
    int m_nCurrentMenu = 0;
};
