// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/workspace_views.h"

#include "console/cio_view.h"
#include "core/file_access.h"
#include "editor/editor_host.h"
#include "editor/input_window.h"
#include "platform/document.h"
#include "platform/frame.h"
#include "platform/recent_file_list.h"
#include "platform/status_panes.h"
#include "resources/resource_ids.h"
#include "runs/memory_compile.h"
#include "runs/project_build.h"
#include "shell/console_pane.h"
#include "workspace/project.h"
#include "workspace/tree/project_view.h"

#include <QFile>
#include <QPointer>

namespace {

// The editor as the document's editor view, and the document as the editor's host.
class CEditorAdapter final : public ProjectEditorView, public qel::EditorHost {
public:
    CEditorAdapter(CInputWindow* editor, CProject* project, CMDIChildWnd* frame)
        : m_pEditor(editor), m_pProject(project), m_pFrame(frame) {
        SetDocument(project);
        editor->SetHost(this);
    }
    ~CEditorAdapter() override {
        if (m_pEditor)
            m_pEditor->SetHost(nullptr);
    }

    // ProjectEditorView
    bool LoadFile(const QString& path) override {
        if (!m_pEditor)
            return false;
        if (!isShowableFile(path)) {
            refuseFile(path);
            return false;
        }
        m_pEditor->LoadFile(path);
        return !m_pEditor->GetFilePath().isEmpty() && m_pEditor->isEnabled();
    }
    bool SaveFile() override {
        if (m_pEditor)
            m_pEditor->SaveFile();
        return true;
    }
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
    qel::RunConsole* GetEditorConsole() override { return m_pProject->m_pConsoleView; }
    void OnViewActivated(int viewCode) override { m_pProject->OnViewActivated(viewCode); }
    void SetCaption(const QString& suffix) override { m_pProject->SetCaption(suffix); }
    QString GetWorkspaceKey() const override { return m_pProject->GetWorkspaceKey(); }
    QString GetDocumentPath() const override { return m_pProject->GetPathName(); }
    std::optional<QString> GetSelectedEntryPath() const override {
        if (CProjectFile* entry = m_pProject->GetSelectedEntry())
            return entry->GetPath();
        return std::nullopt;
    }
    void UpdateDefinitions(const std::optional<QStringList>& names) override { m_pProject->UpdateDefinitions(names); }
    void SetMessagePaneText(const QString& text) override { qel::setStatusPaneText(qel::res::PANE_MESSAGE, text); }
    void SetLineColumnPaneText(const QString& text) override { qel::setStatusPaneText(qel::res::PANE_LINE_COL, text); }
    void ActivateEditorPane() override {
        if (m_pEditor && m_pFrame)
            m_pFrame->SetActiveView(m_pEditor.data());
    }
    vrk::Options CompilerOptions(const QString& path) const override {
        return qel::compilerOptionsFromSettings(path.toStdString());
    }
    std::vector<std::filesystem::path> StandardLibraryDirs() const override { return qel::compilerStandardDirs(); }
    bool ShowFile(const QString& path) override {
        m_pProject->ShowFileInEditor(path, kNoTreeItem);
        return true;
    }

private:
    // Only a regular file of a size the editor can hold is read: a FIFO would
    // block the window in its open, a device would fill memory without end.
    static bool isShowableFile(const QString& path) {
        constexpr std::size_t kMaxShownBytes = std::size_t(64) << 20;
        return qel::files::probeRegularFile(QFile::encodeName(path).toStdString(), kMaxShownBytes) ==
               qel::files::ReadStatus::Ok;
    }
    // What the editor does with a file it cannot open.
    void refuseFile(const QString& path) {
        if (qel::RunConsole* console = GetEditorConsole())
            console->consolePrintf(QStringLiteral("File (%1) in use or not available.\n").arg(path).toStdString());
        m_pEditor->setPlainText(QString());
        m_pEditor->document()->setModified(false);
        m_pEditor->setEnabled(false);
        m_pProject->SetCaption(QString());
    }

    QPointer<CInputWindow> m_pEditor;
    CProject* m_pProject;
    QPointer<CMDIChildWnd> m_pFrame;
};

// The console as the document's console view (writes go through the
// console's thread-safe handle, which outlives the widget), and the document
// as the console's workspace.
class CConsoleAdapter final : public ProjectConsoleView, public qel::ConsoleWorkspace {
public:
    CConsoleAdapter(CIoView* console, CProject* project)
        : m_console(console->Handle()), m_pConsole(console), m_pProject(project) {
        SetDocument(project);
        console->SetWorkspace(this);
    }
    ~CConsoleAdapter() override {
        if (m_pConsole)
            m_pConsole->SetWorkspace(nullptr);
        m_pProject->ConsoleViewDestroyed(this);
    }

    int consolePrintf(std::string_view text) override { return m_console.consolePrintf(text); }
    int writeString(std::string_view text) override { return m_console.writeString(text); }
    void openOutputFile(const std::string& path) override { m_console.openOutputFile(path); }
    void closeOutputFile() override { m_console.closeOutputFile(); }
    std::string takeOutputFileError() override { return m_console.takeOutputFileError(); }
    void Clear() override { m_console.Clear(); }

    void OnViewActivated(int viewCode) override { m_pProject->OnViewActivated(viewCode); }
    void ShowFileInEditor(const QString& path) override { m_pProject->ShowFileInEditor(path, kNoTreeItem); }
    void SetEditorStatusText(const QString& text) override {
        if (ProjectEditorView* editor = m_pProject->GetEditorView())
            editor->SetStatusText(text);
    }
    void GoToPosition(int line, int column) override { m_pProject->GoToPosition(line, column); }
    void ConsoleDestroyed(CIoView*) override { m_pProject->ConsoleViewDestroyed(this); }

private:
    qel::ConsoleRef m_console;
    QPointer<CIoView> m_pConsole;
    CProject* m_pProject;
};

class CWorkspaceServices final : public ProjectAppServices {
public:
    explicit CWorkspaceServices(std::function<bool()> mainWindowExists) : m_exists(std::move(mainWindowExists)) {}
    bool MainWindowExists() override { return !m_exists || m_exists(); }
    void AddToRecentFileList(const QString& path) override {
        recentFileList().Add(path);
        recentFileList().Write();
    }

private:
    std::function<bool()> m_exists;
};

}  // namespace

CDocument* createWorkspaceDocument() { return new CBuildProject(); }

void installWorkspaceServices(std::function<bool()> mainWindowExists) {
    static std::unique_ptr<CWorkspaceServices> services;
    services = std::make_unique<CWorkspaceServices>(std::move(mainWindowExists));
    CProject::SetAppServices(services.get());
}

WorkspaceViews createWorkspaceViews(CDocument* document, CMDIChildWnd* frame) {
    WorkspaceViews views;
    auto* project = dynamic_cast<CProject*>(document);

    auto* tree = new CProjectView();
    tree->SetDocument(document);
    views.tree = tree;

    auto* editor = new CInputWindow();
    editor->SetDocument(document);
    if (project)
        views.keepAlive.push_back(std::make_shared<CEditorAdapter>(editor, project, frame));
    views.editor = editor;

    auto* console = new CIoView();
    console->SetDocument(document);
    if (project)
        views.keepAlive.push_back(std::make_shared<CConsoleAdapter>(console, project));
    QPointer<CIoView> consolePointer(console);
    views.consolePreferredHeight = [consolePointer] {
        return consolePointer ? consolePointer->PreferredHeight() : CIoView::kDefaultPreferredHeight;
    };
    views.console = console;
    views.consolePane = createConsolePane(console, document, editor);
    return views;
}
