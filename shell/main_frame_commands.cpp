// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's commands: each action connected to the slot that
// carries it out (on the window, its workspace area, the active workspace
// window or that workspace's Build menu), and updateMenus, which brings the
// actions in line with what they can do now.
#include "shell/main_frame.h"

#include "editor/input_window.h"
#include "resources/menus.h"
#include "resources/resource_ids.h"
#include "runs/app_services.h"
#include "runs/project_build.h"
#include "shell/about_box.h"
#include "shell/child_frame.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "shell/status_bar.h"
#include "workspace/dialogs/file_commands.h"
#include "workspace/dialogs/settings_sheets.h"
#include "workspace/project.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

using namespace qel::res;

namespace {

// The item's text in the workspace's menu bar.
QString workspaceMenuText(int id) {
    // Reads the resource table, not the action, so the result stays the menu's own wording even
    // after updateBuildActions has put a file name into the action's text. The popups are searched
    // in order and the first item with this number wins.
    for (const Popup& popup : menu(IDR_WORKSPACE))
        for (const MenuItem& item : popup.items)
            if (item.id == id)
                return QString::fromUtf8(item.text);
    // A number that the workspace menu does not contain yields a null string, so a caller that
    // passes the result to setText would blank that action.
    return {};
}

// Only a CBuildProject carries a build object. The cast gives nullptr for a null project as well
// as for a project of another kind, so callers can pass ActiveWorkspace() straight in and need a
// single test. The pointer leads into the project; the callers here fetch it anew for each command
// and do not keep it.
CProjectBuild* buildOf(CProject* project) {
    auto* build = dynamic_cast<CBuildProject*>(project);
    return build ? &build->Build() : nullptr;
}

}  // namespace

// Needs the actions and the workspace area to exist already. It must run once per window: connect
// does not filter duplicates by default, so a second call would make each click carry out its
// command twice.
void CMainFrame::connectActions() {
    using Slot = void (CMainFrame::*)();
    // The slots take no argument, so the checked flag that triggered sends is dropped. A toggle or
    // pause slot therefore has to find out the present state itself. Several numbers may share a
    // slot, as the three help commands do.
    const std::pair<int, Slot> own[] = {
        {ID_NEW_WORKSPACE, &CMainFrame::newWorkspace},
        {ID_OPEN_WORKSPACE, &CMainFrame::openWorkspace},
        {ID_CLOSE_WORKSPACE, &CMainFrame::closeWorkspace},
        {ID_SAVE_WORKSPACE, &CMainFrame::saveWorkspace},
        {ID_SAVE_WORKSPACE_AS, &CMainFrame::saveWorkspaceAs},
        {ID_PRINT_SETUP, &CMainFrame::printSetup},
        {ID_EDITOR_NEW, &CMainFrame::newEditorFile},
        {ID_EDITOR_OPEN, &CMainFrame::openEditorFile},
        {ID_WORKSPACE_PROPERTIES, &CMainFrame::workspaceProperties},
        {ID_BUILD_SETTINGS, &CMainFrame::buildSettings},
        {ID_COMPILE, &CMainFrame::compile},
        {ID_BUILD, &CMainFrame::build},
        {ID_EXECUTE, &CMainFrame::execute},
        {ID_PAUSE, &CMainFrame::pause},
        {ID_STOP, &CMainFrame::stop},
        {ID_WINDOW_NEW, &CMainFrame::newWindow},
        {ID_WINDOW_ARRANGE, &CMainFrame::arrangeIcons},
        {ID_NEXT_PANE, &CMainFrame::nextPane},
        {ID_PREV_PANE, &CMainFrame::previousPane},
        {ID_VIEW_TOOLBAR, &CMainFrame::toggleToolBar},
        {ID_VIEW_BUILD_BAR, &CMainFrame::toggleBuildBar},
        {ID_VIEW_STATUS_BAR, &CMainFrame::toggleStatusBar},
        {ID_VIEW_RUN_ICON, &CMainFrame::toggleRunBar},
        {ID_ABOUT, &CMainFrame::about},
        {ID_HELP_TOPICS, &CMainFrame::showHelp},
        {ID_HELP, &CMainFrame::showHelp},
        {ID_DEFAULT_HELP, &CMainFrame::showHelp},
        {ID_CONTEXT_HELP, &CMainFrame::contextHelp},
    };
    // A number without an action is skipped here. The tables further down use the result of Action
    // directly and rely on their numbers being commands.
    for (const auto& [id, slot] : own)
        if (QAction* action = Action(id))
            connect(action, &QAction::triggered, this, slot);
    // The workspace is looked up when the command is triggered, not when it is connected, so the
    // check goes to whichever workspace is active at that moment.
    connect(Action(ID_CHECK), &QAction::triggered, this, [this] {
        if (CProjectBuild* build = buildOf(ActiveWorkspace()))
            build->Check();
    });

    // The edit commands act on the active view of the active workspace
    // window; those only the editor offers, on the editor while it is active.
    using PaneSlot = void (CChildFrame::*)();
    const std::pair<int, PaneSlot> pane[] = {
        {ID_EDIT_CUT, &CChildFrame::Cut},
        {ID_EDIT_COPY, &CChildFrame::Copy},
        {ID_EDIT_SELECT_ALL, &CChildFrame::SelectAll},
        {ID_INSERT_PROGRAM, &CChildFrame::InsertProgram},
        {ID_INSERT_FILE, &CChildFrame::InsertFile},
    };
    // The init capture copies the member pointer into the lambda; the table is a local array and
    // is gone by the time a command is triggered. Passing this as context ends the connection
    // together with the window.
    for (const auto& [id, slot] : pane)
        connect(Action(id), &QAction::triggered, this, [this, slot = slot] {
            if (CChildFrame* child = activeMdiChild())
                (child->*slot)();
        });
    using EditorSlot = void (CInputWindow::*)();
    const std::pair<int, EditorSlot> editor[] = {
        {ID_EDIT_UNDO, &CInputWindow::undo},
        {ID_EDIT_PASTE, &CInputWindow::paste},
        {ID_EDIT_DELETE, &CInputWindow::DeleteSelection},
        {ID_EDIT_FIND, &CInputWindow::OpenFind},
        {ID_EDIT_FIND_NEXT, &CInputWindow::FindNext},
        {ID_EDIT_REPLACE, &CInputWindow::OpenReplace},
        {ID_EDITOR_SAVE, &CInputWindow::Save},
        {ID_PRINT, &CInputWindow::PrintFile},
        {ID_PRINT_PREVIEW, &CInputWindow::PreviewFile},
    };
    for (const auto& [id, slot] : editor)
        connect(Action(id), &QAction::triggered, this, [this, slot = slot] {
            // Two things can be missing: a workspace window, or an editor as its active view. In
            // either case the command does nothing, even if its action was still enabled.
            if (CInputWindow* active = activeMdiChild() ? activeMdiChild()->ActiveEditor() : nullptr)
                (active->*slot)();
        });

    // Cascade and tile are ready-made slots of QMdiArea. It has none for lining up minimized
    // windows, which is why ID_WINDOW_ARRANGE goes to arrangeIcons instead.
    connect(Action(ID_WINDOW_CASCADE), &QAction::triggered, m_pMdiArea, &QMdiArea::cascadeSubWindows);
    connect(Action(ID_WINDOW_TILE), &QAction::triggered, m_pMdiArea, &QMdiArea::tileSubWindows);
    // Goes through close() and so through closeEvent, the same way as closing the window by its
    // frame, rather than ending the application directly.
    connect(Action(ID_EXIT), &QAction::triggered, this, &QWidget::close);
    // The recent file commands are numbered consecutively, so the offset from ID_RECENT_FIRST is
    // the index into the list: ID_RECENT_FIRST + 2 opens entries[2], the third one. The index is
    // captured by value because i changes with each pass.
    for (int i = 0; i < CRecentFileList::kMaxEntries; ++i)
        connect(Action(ID_RECENT_FIRST + i), &QAction::triggered, this, [this, i] { openRecent(i); });
}

// ---- what the actions offer ----

void CMainFrame::setEnabled(std::initializer_list<int> ids, bool enabled) {
    for (int id : ids)
        if (QAction* action = Action(id))
            action->setEnabled(enabled);
}

// Works everything out afresh from the current state, so it can be called at any time and as often
// as needed. The active window is read once and handed to the helpers, so the edit and build
// actions describe the same workspace.
void CMainFrame::updateMenus() {
    updateMenuBar();
    CChildFrame* child = activeMdiChild();
    CProject* project = child ? child->Project() : nullptr;
    const bool workspace = project != nullptr;
    setEnabled({ID_CLOSE_WORKSPACE, ID_SAVE_WORKSPACE, ID_SAVE_WORKSPACE_AS, ID_EDITOR_NEW, ID_EDITOR_OPEN,
                ID_WORKSPACE_PROPERTIES, ID_BUILD_SETTINGS, ID_WINDOW_NEW, ID_NEXT_PANE, ID_PREV_PANE},
               workspace);
    // Asks the area instead of child, because these commands concern all the workspace windows and
    // not just the active one.
    setEnabled({ID_WINDOW_CASCADE, ID_WINDOW_TILE, ID_WINDOW_ARRANGE}, !m_pMdiArea->subWindowList().isEmpty());
    // With three entries in the list, the actions for indexes 0 to 2 are enabled and the rest are
    // disabled.
    for (int i = 0; i < CRecentFileList::kMaxEntries; ++i)
        Action(ID_RECENT_FIRST + i)->setEnabled(i < recentFileList().Entries().size());
    updateEditActions(child);
    updateBuildActions(project);
    // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
    // main window is not shown. Setting the check mark emits toggled but not triggered, so the
    // toggle slots do not run from here.
    Action(ID_VIEW_TOOLBAR)->setChecked(!m_pToolBar->isHidden());
    Action(ID_VIEW_BUILD_BAR)->setChecked(!m_pBuildBar->isHidden());
    Action(ID_VIEW_STATUS_BAR)->setChecked(!m_pStatusBar->isHidden());
    Action(ID_VIEW_RUN_ICON)->setChecked(!m_pRunBar->isHidden());
    updateTitle();
}

void CMainFrame::updateEditActions(const CChildFrame* child) {
    // Without a window a default state takes its place, so the same table is applied in both cases
    // and no action keeps the state of a window that has gone.
    const CChildFrame::EditState edits = child ? child->Edits() : CChildFrame::EditState{};
    const CInputWindow::CommandState& view = edits.view;
    // Most entries come from the active view; the two insert commands are decided by the workspace
    // window itself.
    const std::pair<int, bool> states[] = {
        {ID_EDIT_UNDO, view.undo},
        {ID_EDIT_CUT, view.cut},
        {ID_EDIT_COPY, view.copy},
        {ID_EDIT_PASTE, view.paste},
        {ID_EDIT_DELETE, view.deleteSelection},
        {ID_EDIT_FIND, view.find},
        {ID_EDIT_FIND_NEXT, view.findNext},
        {ID_EDIT_REPLACE, view.replace},
        {ID_EDIT_SELECT_ALL, view.selectAll},
        {ID_EDITOR_SAVE, view.save},
        {ID_PRINT, view.print},
        {ID_PRINT_PREVIEW, view.printPreview},
        {ID_INSERT_PROGRAM, edits.insertProgram},
        {ID_INSERT_FILE, edits.insertFile},
    };
    for (const auto& [id, enabled] : states)
        Action(id)->setEnabled(enabled);
}

// The Build menu's texts name the file each command would take; without
// one they are the menu's own.  The run indicator follows the active workspace.
void CMainFrame::updateBuildActions(CProject* project) {
    const CProjectBuild* build = buildOf(project);
    const CProjectBuild::MenuState menu = build ? build->Menu() : CProjectBuild::MenuState{};
    setEnabled({ID_COMPILE}, menu.compile);
    setEnabled({ID_EXECUTE}, menu.execute);
    setEnabled({ID_BUILD}, menu.build);
    setEnabled({ID_PAUSE}, menu.pause);
    setEnabled({ID_STOP}, menu.stop);
    setEnabled({ID_CHECK}, menu.check);
    // An empty text brings back the resource wording, so a file name from the previous workspace
    // does not linger after a switch. Compile and execute below work the same way.
    Action(ID_CHECK)->setText(menu.checkText.isEmpty() ? workspaceMenuText(ID_CHECK) : menu.checkText);
    Action(ID_PAUSE)->setChecked(menu.paused);
    Action(ID_COMPILE)->setText(menu.compileText.isEmpty() ? workspaceMenuText(ID_COMPILE) : menu.compileText);
    Action(ID_EXECUTE)->setText(menu.executeText.isEmpty() ? workspaceMenuText(ID_EXECUTE) : menu.executeText);
    if (project)
        qel::app::runIndicatorSync(project->GetRunState().running(), project->GetRunState().paused);
}

// ---- the commands of the window ----

void CMainFrame::newWorkspace() { NewWorkspace(); }

void CMainFrame::openWorkspace() {
    // A name that does not exist comes back too: opening it then says so.
    qel::FileDialogRequest request = qel::workspaceFileDialog(QStringLiteral("Open Workspace"), workspaceFolder());
    request.fileMustExist = false;
    // Cancelling gives an empty optional, which becomes an empty path here, so one test covers
    // both cases.
    const QString path = qel::chooseFile(request, this).value_or(QString());
    if (!path.isEmpty())
        OpenWorkspace(path);
}

void CMainFrame::closeWorkspace() {
    if (CProject* project = ActiveWorkspace())
        CloseWorkspace(project);
}

void CMainFrame::saveWorkspace() {
    if (CProject* project = ActiveWorkspace())
        project->DoFileSave();
}

void CMainFrame::saveWorkspaceAs() {
    if (CProject* project = ActiveWorkspace())
        project->DoSave(QString());
}

void CMainFrame::printSetup() {
    if (CQelApp* app = CQelApp::instance()) {
        // The dialog edits the application's own printer object, so the chosen page setup outlives
        // the dialog.
        QPageSetupDialog dialog(app->Printer(), this);
        dialog.exec();
    }
}

void CMainFrame::newEditorFile() {
    if (CProject* project = ActiveWorkspace())
        qel::FileNew(*project, this);
}

void CMainFrame::openEditorFile() {
    if (CProject* project = ActiveWorkspace())
        qel::FileOpen(*project, this);
}

void CMainFrame::buildSettings() {
    // The callback lets the settings code refresh the status bar pane without knowing this window.
    // It captures this, so it must not be called once the window is gone.
    qel::runBuildSettings(this, [this] { m_pStatusBar->UpdateStrategyPane(); });
}

void CMainFrame::workspaceProperties() { qel::runProjectOptions(this); }

void CMainFrame::compile() {
    if (CProjectBuild* build = buildOf(ActiveWorkspace()))
        build->Compile();
}

void CMainFrame::build() {
    if (CProjectBuild* build = buildOf(ActiveWorkspace()))
        build->Build();
}

void CMainFrame::execute() {
    if (CProjectBuild* build = buildOf(ActiveWorkspace()))
        build->Execute();
}

void CMainFrame::pause() {
    if (CProjectBuild* build = buildOf(ActiveWorkspace()))
        build->Pause();
    // Qt flips a checkable action's mark before it sends triggered. The refresh therefore stands
    // outside the test and sets the mark from menu.paused even when no build took the command.
    updateMenus();  // the check mark is the run's, not the click's
}

void CMainFrame::stop() {
    if (CProjectBuild* build = buildOf(ActiveWorkspace()))
        build->Stop();
}

void CMainFrame::newWindow() {
    if (CProject* project = ActiveWorkspace())
        NewWindow(project);
}

// Minimized windows line up along the bottom of the workspace area.
void CMainFrame::arrangeIcons() {
    int x = 0;
    // Subwindows are positioned relative to the viewport, so its height is used and not that of
    // the whole area.
    const int bottom = m_pMdiArea->viewport()->height();
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList()) {
        if (!window->isMinimized())
            continue;
        // With a viewport 600 high and two minimized windows of 160 by 30, the first goes to (0,
        // 570) and the second to (160, 570). Windows that are not minimized are passed over and
        // take up no room in the row.
        window->move(x, bottom - window->height());
        x += window->width();
    }
}

void CMainFrame::nextPane() {
    if (CChildFrame* child = activeMdiChild())
        child->ActivateNextPane(1);
}

void CMainFrame::previousPane() {
    if (CChildFrame* child = activeMdiChild())
        child->ActivateNextPane(-1);
}

void CMainFrame::about() {
    CAboutBox about(this);
    about.exec();
}

void CMainFrame::contextHelp() {
    QWhatsThis::enterWhatsThisMode();
    // Shown without a timeout, so the hint stays until another message replaces it or it is
    // cleared.
    statusBar()->showMessage(QStringLiteral("Click a button, a menu item or a pane to see what it does."));
}

void CMainFrame::openRecent(int index) {
    // A copy of the list, so the path handed to OpenWorkspace stays valid even if the list changes
    // while the workspace is being opened.
    const QStringList entries = recentFileList().Entries();
    // With three entries, index 3 is already past the end and is ignored.
    if (index < 0 || index >= entries.size())
        return;
    if (!OpenWorkspace(entries[index])) {
        // A workspace that no longer opens leaves the list.
        recentFileList().Remove(index);
        recentFileList().Write();
    }
}
