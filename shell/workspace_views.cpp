// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/workspace_views.h"

#include "console/cio_view.h"
#include "core/file_access.h"
#include "editor/editor_host.h"
#include "editor/input_window.h"
#include "resources/resource_ids.h"
#include "runs/memory_compile.h"
#include "runs/project_build.h"
#include "shell/child_frame.h"
#include "shell/console_pane.h"
#include "shell/main_frame.h"
#include "shell/qel_app.h"
#include "shell/recent_file_list.h"
#include "shell/status_bar.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <QFile>
#include <QPointer>

namespace {

// The editor as the document's editor view, and the document and the
// application as the editor's host.
class CEditorLink final : public ProjectEditorView, public qel::EditorHost {
public:
    // The document is handed the ProjectEditorView base and the editor the EditorHost base of the
    // same object, so calls run through it both ways. The destructor undoes both registrations, so
    // this object has to outlive neither side but must be destroyed for them to forget it.
    CEditorLink(CInputWindow* editor, CProject* project) : m_pEditor(editor), m_pProject(project) {
        project->AddView(static_cast<ProjectEditorView*>(this));
        editor->SetHost(this);
        // The connection's context is the document, not this link, because the link is no QObject.
        // Qt drops the connection when the editor or the document goes, but not when the link
        // goes, so the handle is kept for the destructor.
        m_unsavedWatch = QObject::connect(editor, &CInputWindow::unsavedTextChanged, project, [this](bool unsaved) {
            if (m_pProject)
                m_pProject->SetEditorUnsaved(this, unsaved);
        });
    }
    ~CEditorLink() override {
        // Done first, since the lambda holds a bare `this` and a later signal would call into a
        // destroyed link.
        QObject::disconnect(m_unsavedWatch);
        // Either side may have been deleted before the link. The QPointer is null then, and only
        // the side that still exists is detached.
        if (m_pEditor)
            m_pEditor->SetHost(nullptr);
        if (m_pProject)
            m_pProject->RemoveView(static_cast<ProjectEditorView*>(this));
    }

    // ProjectEditorView
    bool LoadFile(const QString& path) override {
        // The text now in the editor is written back before anything replaces it. If that fails,
        // the load is given up and the old file stays as it was.
        if (!m_pEditor || !m_pEditor->WriteBackBeforeClosing())
            return false;
        // Checked only after the write-back, because refusing the new file also empties the
        // editor.
        if (!isShowableFile(path)) {
            refuseFile(path);
            return false;
        }
        m_pEditor->LoadFile(path);
        // The editor's own load gives no result here, so success is read from its state
        // afterwards: it must name a file and be enabled.
        return !m_pEditor->GetFilePath().isEmpty() && m_pEditor->isEnabled();
    }
    // With the editor gone there is nothing to save, which counts as success so that the caller
    // can go on. WriteBackBeforeClosing answers the same way, while LoadFile and FindDefinition
    // answer false.
    bool SaveFile() override { return !m_pEditor || m_pEditor->SaveFile(true); }
    bool WriteBackBeforeClosing() override { return !m_pEditor || m_pEditor->WriteBackBeforeClosing(); }
    void CloseFile(const QString& path) override {
        if (m_pEditor)
            m_pEditor->CloseFile(path);
    }
    QString GetFilePath() const override { return m_pEditor ? m_pEditor->GetFilePath() : QString(); }
    void SetStatusText(const QString& text) override {
        if (m_pEditor)
            m_pEditor->SetStatusText(text);
    }
    void GotoLineColumn(int line, int column) override {
        if (m_pEditor)
            m_pEditor->GotoLineColumn(line, column);
    }
    void ScanDefinitions() override {
        if (m_pEditor)
            m_pEditor->ScanDefinitions();
    }
    bool FindDefinition(const QString& text) override { return m_pEditor && m_pEditor->FindDefinition(text); }
    void ActivatePane() override { ActivateEditorPane(); }
    void OnCompilerDone() override {
        if (m_pEditor)
            m_pEditor->OnCompilerDone();
    }

    // qel::EditorHost
    qel::RunConsole* GetEditorConsole() override { return m_pProject ? m_pProject->Console().get() : nullptr; }
    void OnViewActivated(qel::ViewKind view) override {
        if (m_pProject)
            m_pProject->OnViewActivated(view);
    }
    void SetCaption(const QString& suffix) override {
        if (m_pProject)
            m_pProject->SetCaption(suffix);
    }
    QString GetWorkspaceKey() const override { return m_pProject ? m_pProject->GetWorkspaceKey() : QString(); }
    QString GetDocumentPath() const override { return m_pProject ? m_pProject->GetPathName() : QString(); }
    // No value means that there is no document or no selected entry, which differs from a selected
    // entry whose path is empty.
    std::optional<QString> GetSelectedEntryPath() const override {
        if (CProjectFile* entry = m_pProject ? m_pProject->GetSelectedEntry() : nullptr)
            return entry->GetPath();
        return std::nullopt;
    }
    void UpdateDefinitions(const std::optional<QStringList>& names) override {
        if (m_pProject)
            m_pProject->UpdateDefinitions(names);
    }
    void SetMessagePaneText(const QString& text) override { setPane(qel::res::PANE_MESSAGE, text); }
    void SetLineColumnPaneText(const QString& text) override { setPane(qel::res::PANE_LINE_COL, text); }
    void ActivateEditorPane() override {
        if (auto* frame = m_pEditor ? windowOf(m_pEditor) : nullptr)
            frame->SetActiveView(qel::ViewKind::Editor);
    }
    // The project adds its library folders to what the settings give. Without a document the list
    // is empty and the settings stand alone.
    vrk::Options CompilerOptions(const QString& path) const override {
        return qel::compilerOptionsFromSettings(path.toStdString(), m_pProject ? qel::libraryFoldersOf(*m_pProject)
                                                                               : std::vector<std::string>{});
    }
    std::vector<std::filesystem::path> StandardLibraryDirs() const override { return qel::compilerStandardDirs(); }
    bool ShowFile(const QString& path) override {
        if (m_pProject)
            m_pProject->ShowFileInEditor(path, kNoTreeItem);
        return true;
    }
    // CQelApp::instance() is null when no such application runs, and the host interface's default
    // then shows the error.
    void ShowLastError() override {
        if (CQelApp* app = CQelApp::instance())
            app->ShowLastError();
        else
            qel::EditorHost::ShowLastError();
    }
    void DoWaitCursor(int code) override {
        if (CQelApp* app = CQelApp::instance())
            app->DoWaitCursor(code);
    }
    QPrinter* Printer() override { return CQelApp::instance() ? CQelApp::instance()->Printer() : nullptr; }
    int PreviewPages() const override { return CQelApp::instance() ? CQelApp::instance()->PreviewPages() : 0; }
    void SetPreviewPages(int pages) override {
        if (CQelApp* app = CQelApp::instance())
            app->SetPreviewPages(pages);
    }

private:
    // The search starts at the widget itself and climbs the parents, so the nearest enclosing
    // frame wins. It gives null for a widget that is in no frame yet, as the views are when
    // createWorkspaceViews has just made them.
    static CChildFrame* windowOf(QWidget* widget) {
        for (QWidget* w = widget; w; w = w->parentWidget())
            if (auto* frame = qobject_cast<CChildFrame*>(w))
                return frame;
        return nullptr;
    }
    // The panes of the main window that holds the editor.
    void setPane(int pane, const QString& text) {
        // The window is looked up on each call, since the editor is created without a parent.
        // Until it sits in a CMainFrame the cast gives null and the text is dropped.
        if (auto* main = m_pEditor ? qobject_cast<CMainFrame*>(m_pEditor->window()) : nullptr)
            main->StatusBar()->SetPaneText(pane, text);
    }
    // Only a regular file of a size the editor can hold is read: a FIFO would
    // block the window in its open, a device would fill memory without end.
    static bool isShowableFile(const QString& path) {
        // 64 shifted left by 20 is 67,108,864 bytes, or 64 MiB.
        constexpr std::size_t kMaxShownBytes = std::size_t(64) << 20;
        return qel::files::probeRegularFile(QFile::encodeName(path).toStdString(), kMaxShownBytes) ==
               qel::files::ReadStatus::Ok;
    }
    // What the editor does with a file it cannot open.
    void refuseFile(const QString& path) {
        // The message goes to the document's console and is skipped when there is none. The editor
        // is not tested for null below: LoadFile, the caller, has done so.
        if (qel::RunConsole* console = GetEditorConsole())
            console->consolePrintf(QStringLiteral("File (%1) in use or not available.\n").arg(path).toStdString());
        m_pEditor->setPlainText(QString());
        // Cleared after the text is emptied, so that the blank editor does not count as holding
        // unsaved changes.
        m_pEditor->document()->setModified(false);
        m_pEditor->setEnabled(false);
        SetCaption(QString());
    }

    // Neither object is owned. A QPointer turns null when its object is deleted, which is why the
    // methods above test it before use.
    QPointer<CInputWindow> m_pEditor;
    QPointer<CProject> m_pProject;
    QMetaObject::Connection m_unsavedWatch;
};

// The console's handle as one of the document's consoles, and the document
// as the console's workspace.
class CConsoleLink final : public qel::ConsoleWorkspace {
public:
    // The handle is shared with the document and also kept here, so that the same pointer can be
    // used later to take the console out again.
    CConsoleLink(CIoView* console, CProject* project)
        : m_console(std::make_shared<qel::ConsoleRef>(console->Handle())), m_pProject(project) {
        project->AddConsole(m_console);
        console->SetWorkspace(this);
    }
    // Unregisters by the path that serves a console going first. The argument is unused, so
    // nullptr will do. When the console has already reported its end, RemoveConsole is called
    // again with the same handle.
    ~CConsoleLink() override { ConsoleDestroyed(nullptr); }

    void OnViewActivated(qel::ViewKind view) override {
        if (m_pProject)
            m_pProject->OnViewActivated(view);
    }
    void ShowFileInEditor(const QString& path) override {
        if (m_pProject)
            m_pProject->ShowFileInEditor(path, kNoTreeItem);
    }
    // The console does not know the editor. Its text goes through the document to whatever editor
    // view is registered there, and is dropped if there is none.
    void SetEditorStatusText(const QString& text) override {
        if (ProjectEditorView* editor = m_pProject ? m_pProject->GetEditorView() : nullptr)
            editor->SetStatusText(text);
    }
    void GoToPosition(int line, int column) override {
        if (m_pProject)
            m_pProject->GoToPosition(line, column);
    }
    void ConsoleDestroyed(CIoView*) override {
        if (m_pProject)
            m_pProject->RemoveConsole(m_console.get());
    }

private:
    std::shared_ptr<qel::ConsoleRef> m_console;
    QPointer<CProject> m_pProject;
};

// Answers what the document asks of the application, so that the document need not know the main
// window or the recent-file list itself.
class CWorkspaceServices final : public ProjectAppServices {
public:
    explicit CWorkspaceServices(std::function<bool()> mainWindowExists) : m_exists(std::move(mainWindowExists)) {}
    // An empty function counts as "yes"; calling it would throw std::bad_function_call.
    bool MainWindowExists() override { return !m_exists || m_exists(); }
    void AddToRecentFileList(const QString& path) override {
        // The list is written out after each addition, not kept until the program ends.
        recentFileList().Add(path);
        recentFileList().Write();
    }

private:
    std::function<bool()> m_exists;
};

}  // namespace

// The object is a CBuildProject, handed out as its base class. It is a bare `new` without a
// parent, so the caller has to see to its lifetime.
CProject* createWorkspaceDocument() { return new CBuildProject(); }

void installWorkspaceServices(std::function<bool()> mainWindowExists) {
    // The document class gets only a bare pointer, so the object is kept in a static that lasts
    // until the program ends. A second call replaces the object and registers the new one.
    static std::unique_ptr<CWorkspaceServices> services;
    services = std::make_unique<CWorkspaceServices>(std::move(mainWindowExists));
    CProject::SetAppServices(services.get());
}

// `project` may be null. The three widgets are still made, but no links are, and `editorLink`
// stays null.
WorkspaceViews createWorkspaceViews(CProject* project) {
    WorkspaceViews views;
    views.tree = new CProjectView();
    views.tree->SetProject(project);
    views.editor = new CInputWindow();
    views.console = new CIoView();
    if (project) {
        auto editorLink = std::make_shared<CEditorLink>(views.editor, project);
        // Taken before the move below empties the local pointer. It stays valid only as long as
        // `links` holds the object.
        views.editorLink = editorLink.get();
        // A shared_ptr<void> remembers how to delete the real type, so the link's destructor still
        // runs and detaches the widgets when the list is dropped.
        views.links.push_back(std::move(editorLink));
        views.links.push_back(std::make_shared<CConsoleLink>(views.console, project));
    }
    views.consolePane = createConsolePane(views.console, project, views.editor);
    return views;
}
