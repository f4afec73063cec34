// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's workspaces: their windows in the workspace area, made,
// found, activated and closed; a workspace lives as long as one of its
// windows does.
#include "shell/main_frame.h"

#include "shell/child_frame.h"
#include "shell/recent_file_list.h"
#include "shell/workspace_views.h"
#include "workspace/project.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

namespace {

bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

CChildFrame* CMainFrame::activeMdiChild() const {
    if (auto* active = qobject_cast<CChildFrame*>(m_pMdiArea->activeSubWindow()))
        return active;
    // While the main window itself is inactive the area reports no active
    // window; the current one is still the one the commands act on.
    return qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
}

CProject* CMainFrame::ActiveWorkspace() const {
    const CChildFrame* child = activeMdiChild();
    return child ? child->Project() : nullptr;
}

QList<CChildFrame*> CMainFrame::ChildFrames() const {
    QList<CChildFrame*> windows;
    for (QMdiSubWindow* window : m_pMdiArea->subWindowList())
        if (auto* child = qobject_cast<CChildFrame*>(window))
            windows << child;
    return windows;
}

QList<CProject*> CMainFrame::Workspaces() const {
    QList<CProject*> projects;
    for (CChildFrame* window : ChildFrames())
        if (window->Project() && !projects.contains(window->Project()))
            projects << window->Project();
    return projects;
}

QList<CChildFrame*> CMainFrame::windowsOf(const CProject* project) const {
    QList<CChildFrame*> windows;
    for (CChildFrame* window : ChildFrames())
        if (window->Project() == project)
            windows << window;
    return windows;
}

QString CMainFrame::workspaceFolder() const {
    const CProject* active = ActiveWorkspace();
    if (!active || active->GetPathName().isEmpty())
        return QString();
    return QFileInfo(active->GetPathName()).absolutePath();
}

// ---- making windows ----

// A window with its views for the workspace, before it joins the area;
// nullptr when a view could not be made.
CChildFrame* CMainFrame::makeWindow(CProject* project) {
    auto* window = new CChildFrame(project);
    if (!window->OnCreateClient()) {
        delete window;
        return nullptr;
    }
    return window;
}

void CMainFrame::placeWindow(CChildFrame* window) {
    m_pMdiArea->addSubWindow(window);
    window->resize(window->size().expandedTo(window->sizeHint()));
    watchWindow(window);
}

void CMainFrame::watchWindow(CChildFrame* window) {
    CProject* project = window->Project();
    connect(window, &CChildFrame::commandStateChanged, this, [this, window] {
        if (window == activeMdiChild())
            updateMenus();
    });
    // A maximized window's caption is part of the main window's title.
    connect(window, &QMdiSubWindow::windowStateChanged, this, &CMainFrame::updateMenus);
    connect(window, &QObject::destroyed, this,
            [this, project = QPointer<CProject>(project)] { onWindowGone(project); });
    // A workspace's signals are watched once, with its first window.
    if (windowsOf(project).size() > 1)
        return;
    connect(project, &CProject::runStateChanged, this, [this, project] {
        if (project == ActiveWorkspace())
            updateMenus();
    });
    connect(project, &CProject::titleChanged, this, [this, project] { updateCaptions(project); });
}

// The caption of a workspace's windows: its title, with ":n" when several
// windows show it.
void CMainFrame::updateCaptions(const CProject* project) {
    const QList<CChildFrame*> windows = windowsOf(project);
    for (int i = 0; i < windows.size(); ++i) {
        QString caption = project->GetCaption();
        if (windows.size() > 1)
            caption += QStringLiteral(":%1").arg(i + 1);
        windows[i]->setWindowTitle(caption);
    }
    updateTitle();
}

void CMainFrame::onWindowGone(const QPointer<CProject>& project) {
    // Views that are still being torn down may call their workspace; it goes
    // once the current event is done.
    if (project && windowsOf(project).isEmpty())
        project->deleteLater();
    else if (project)
        updateCaptions(project);
    updateMenus();
}

void CMainFrame::onSubWindowActivated(QMdiSubWindow* window) {
    auto* child = qobject_cast<CChildFrame*>(window);
    // While the main window itself goes inactive the area reports no
    // window; the workspace stays the active one.
    if (!child && !m_pMdiArea->subWindowList().isEmpty())
        return;
    CProject* project = child ? child->Project() : nullptr;
    updateMenus();
    if (project != m_pActiveWorkspace) {
        m_pActiveWorkspace = project;
        emit activeWorkspaceChanged(project);
    }
}

// ---- workspaces ----

CProject* CMainFrame::NewWorkspace() {
    CProject* project = createWorkspaceDocument();
    project->setParent(this);
    CChildFrame* window = makeWindow(project);
    if (!window || !project->OnNewDocument()) {
        delete window;
        delete project;
        return nullptr;
    }
    placeWindow(window);
    window->showMaximized();
    window->InitialUpdate();
    updateCaptions(project);
    return project;
}

CProject* CMainFrame::OpenWorkspace(const QString& path) {
    for (CProject* open : Workspaces())
        if (!open->GetPathName().isEmpty() && samePath(open->GetPathName(), path)) {
            m_pMdiArea->setActiveSubWindow(windowsOf(open).front());
            recentFileList().Add(open->GetPathName());
            recentFileList().Write();
            return open;
        }
    CProject* project = createWorkspaceDocument();
    project->setParent(this);
    const QString full = QFileInfo(path).absoluteFilePath();
    // The window joins the workspace area only once the file is read, so
    // that a file that does not open leaves the main window as it was
    // (menus and buttons without a workspace) behind the message.
    CChildFrame* window = makeWindow(project);
    if (!window || !project->OnOpenDocument(full)) {
        delete window;
        delete project;
        return nullptr;
    }
    placeWindow(window);
    project->SetPathName(full);
    project->SetModifiedFlag(false);
    window->showMaximized();
    window->InitialUpdate();
    updateCaptions(project);
    recentFileList().Add(project->GetPathName());
    recentFileList().Write();
    return project;
}

CChildFrame* CMainFrame::NewWindow(CProject* project) {
    QMdiSubWindow* active = m_pMdiArea->currentSubWindow();
    const bool maximized = active && active->isMaximized();
    CChildFrame* window = makeWindow(project);
    if (!window)
        return nullptr;
    placeWindow(window);
    if (maximized) {
        window->showMaximized();
    } else {
        window->show();
        // Just below and right of the window it copies, wholly inside the
        // area; where that does not fit, at the area's top left.
        const QSize area = m_pMdiArea->viewport()->size();
        QPoint at = active ? active->pos() + QPoint(28, 28) : QPoint(0, 0);
        if (at.x() + window->width() > area.width() || at.y() + window->height() > area.height())
            at = QPoint(0, 0);
        window->move(at);
    }
    window->InitialUpdate();
    updateCaptions(project);
    return window;
}

bool CMainFrame::CloseWorkspace(CProject* project) {
    // Each window asks in turn; the last one offers to save the workspace.
    QList<CChildFrame*> windows = windowsOf(project);
    while (!windows.isEmpty()) {
        CChildFrame* window = windows.takeLast();
        if (!window->QueryClose())
            return false;
        delete window;
    }
    return true;
}

bool CMainFrame::SaveAllModified() {
    // The editors' text first: a workspace asked about afterwards may name
    // a file that only then holds what was typed.
    for (CChildFrame* window : ChildFrames())
        if (!window->EditorView()->WriteBackBeforeClosing())
            return false;
    for (CProject* project : Workspaces())
        if (!project->SaveModified())
            return false;
    return true;
}

void CMainFrame::SaveEditorsWithoutAsking() {
    for (CChildFrame* window : ChildFrames())
        window->EditorView()->SaveFile();
}

void CMainFrame::CloseAllWorkspaces() {
    for (CChildFrame* window : ChildFrames())
        delete window;
}
