#include "shell/workspace_views.h"

#include "platform/document.h"
#include "platform/frame.h"
#include "platform/recent_file_list.h"
#include "platform/status_panes.h"
#include "resources/resource_ids.h"

#include <QLabel>
#include <QMdiArea>
#include <QPointer>

#if QEL_WITH_WORKSPACE
#include "workspace/project.h"
#endif
#if QEL_WITH_EDITOR
#include "editor/editor_host.h"
#include "editor/input_window.h"
#endif
#if QEL_WITH_CONSOLE
#include "console/cio_view.h"
#endif
#if QEL_WITH_TREE
#include "workspace/tree/project_view.h"
#endif
#if QEL_WITH_BUILD_COMMANDS
#include "build/project_build.h"
#endif

namespace {

// A pane whose subsystem is missing from the build.
class CStandInView final : public QLabel, public CView {
public:
    explicit CStandInView(const QString& what) : QLabel(what) {
        setAlignment(Qt::AlignCenter);
        setFocusPolicy(Qt::StrongFocus);
        setEnabled(false);
    }
};

// The console pane's height before the console measures its own: a third of
// the workspace area plus 60, 140 while the window is not shown yet.
[[maybe_unused]] int standInConsoleHeight(const QWidget* console) {
    for (const QWidget* w = console; w; w = w->parentWidget())
        if (auto* area = qobject_cast<const QMdiArea*>(w))
            return area->height() / 3 + 60;
    return 140;
}

#if QEL_WITH_WORKSPACE && QEL_WITH_EDITOR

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
    void SetLineColumnPaneText(const QString& text) override {
        qel::setStatusPaneText(qel::res::PANE_LINE_COL, text);
    }
    void ActivateEditorPane() override {
        if (m_pEditor && m_pFrame)
            m_pFrame->SetActiveView(m_pEditor.data());
    }

private:
    QPointer<CInputWindow> m_pEditor;
    CProject* m_pProject;
    QPointer<CMDIChildWnd> m_pFrame;
};

#endif

#if QEL_WITH_WORKSPACE && QEL_WITH_CONSOLE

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

#endif

#if QEL_WITH_WORKSPACE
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
#endif

}  // namespace

CDocument* createWorkspaceDocument() {
#if QEL_WITH_BUILD_COMMANDS
    return new CBuildProject();
#elif QEL_WITH_WORKSPACE
    return new CProject();
#else
    return new CDocument();
#endif
}

void installWorkspaceServices(std::function<bool()> mainWindowExists) {
#if QEL_WITH_WORKSPACE
    static std::unique_ptr<CWorkspaceServices> services;
    services = std::make_unique<CWorkspaceServices>(std::move(mainWindowExists));
    CProject::SetAppServices(services.get());
#else
    (void)mainWindowExists;
#endif
}

WorkspaceViews createWorkspaceViews(CDocument* document, CMDIChildWnd* frame) {
    WorkspaceViews views;
    (void)frame;

#if QEL_WITH_WORKSPACE && QEL_WITH_TREE
    auto* tree = new CProjectView();
    tree->SetDocument(document);
    views.tree = tree;
#else
    auto* tree = new CStandInView(QStringLiteral("Workspace tree"));
    tree->SetDocument(document);
    views.tree = tree;
#endif

#if QEL_WITH_EDITOR
    auto* editor = new CInputWindow();
    editor->SetDocument(document);
#if QEL_WITH_WORKSPACE
    if (auto* cproject = dynamic_cast<CProject*>(document))
        views.keepAlive.push_back(std::make_shared<CEditorAdapter>(editor, cproject, frame));
#endif
    views.editor = editor;
#else
    auto* editor = new CStandInView(QStringLiteral("Editor"));
    editor->SetDocument(document);
    views.editor = editor;
#endif

#if QEL_WITH_CONSOLE
    auto* console = new CIoView();
    console->SetDocument(document);
#if QEL_WITH_WORKSPACE
    if (auto* cproject = dynamic_cast<CProject*>(document))
        views.keepAlive.push_back(std::make_shared<CConsoleAdapter>(console, cproject));
#endif
    QPointer<CIoView> consolePointer(console);
    views.consolePreferredHeight = [consolePointer] {
        return consolePointer ? consolePointer->PreferredHeight() : CIoView::kDefaultPreferredHeight;
    };
    views.console = console;
#else
    auto* console = new CStandInView(QStringLiteral("Console"));
    console->SetDocument(document);
    QPointer<QWidget> consolePointer(console);
    views.consolePreferredHeight = [consolePointer] {
        return consolePointer ? standInConsoleHeight(consolePointer) : 140;
    };
    views.console = console;
#endif
    return views;
}
