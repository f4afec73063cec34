// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project.h"

#include "core/file_access.h"
#include "core/file_kinds.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "core/workspace_file.h"
#include "workspace/workspace_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

namespace {

ProjectAppServices* s_pAppServices = nullptr;
// Numbers of the untitled workspaces made so far; never goes back, so a title
// is not given twice in one run.
int s_nUntitledCount = 0;

// Whether the file name (not its folders) marks a lambda program.
bool isLambdaProgram(const QString& path) {
    return qel::file_kinds::nameContains(path.toStdString(), qel::file_kinds::kLambdaProgram);
}

QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString folderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

void showFileMessage(const QString& text) { qel::showMessage(text, qel::MessageIcon::Warning); }

std::unique_ptr<CProjectFileList> newWorkspaceList() {
    auto list = std::make_unique<CProjectFileList>();
    list->push_back(std::make_unique<CProjectFile>(QStringLiteral("Project"), QString(), EntryKind::Root));
    list->push_back(std::make_unique<CProjectFile>(QStringLiteral("Libraries"), QString(), EntryKind::LibraryCategory));
    list->push_back(
        std::make_unique<CProjectFile>(QStringLiteral("Descriptions"), QString(), EntryKind::DescriptionCategory));
    return list;
}

CProjectFileList::iterator findEntry(CProjectFileList& list, const CProjectFile* entry) {
    return std::find_if(list.begin(), list.end(), [entry](const auto& e) { return e.get() == entry; });
}

}  // namespace

CProject::CProject() = default;
CProject::~CProject() = default;

void CProject::SetAppServices(ProjectAppServices* services) { s_pAppServices = services; }

ProjectEditorView* CProject::GetEditorView() const { return qel::firstViewOfKind<ProjectEditorView>(*this); }
ProjectTreeView* CProject::GetTreeView() const { return qel::firstViewOfKind<ProjectTreeView>(*this); }

void CProject::FillAllTrees() {
    for (ProjectTreeView* tree : qel::viewsOfKind<ProjectTreeView>(*this))
        tree->FillTree();
}

bool CProject::OnNewDocument() {
    if (!CDocument::OnNewDocument())
        return false;
    const bool untitled = GetTitle().isEmpty();
    if (untitled)
        SetTitle(QStringLiteral("LCProj%1").arg(s_nUntitledCount + 1));
    // The path names a file that does not exist yet, so that Save asks for
    // a name while proposing this one.
    SetPathName(QDir::current().absoluteFilePath(GetWorkspaceKey()));
    m_pFileList = newWorkspaceList();
    m_bPaused = 0;
    m_bRunning = 0;
    m_strWorkspaceKey.clear();
    FillAllTrees();
    if (s_pAppServices && !s_pAppServices->MainWindowExists())
        return false;
    if (untitled)
        ++s_nUntitledCount;
    return true;
}

bool CProject::LoadWorkspaceFile(const QString& path) {
    QString error;
    const std::optional<std::string> bytes = qel::workspace::readFileBytes(path, error);
    if (!bytes) {
        showFileMessage(error);
        return false;
    }
    std::unique_ptr<CProjectFileList> list;
    try {
        qel::workspace::WorkspaceData data = qel::workspace::readWorkspace(*bytes);
        if (data.hasList) {
            list = std::make_unique<CProjectFileList>();
            list->reserve(data.entries.size());
            const QString folder = folderOf(path);
            for (auto& record : data.entries) {
                list->push_back(CProjectFile::fromBytes(record.kind, std::move(record.name), std::move(record.path)));
                list->back()->ResolveAgainst(folder);
            }
        }
    } catch (const qel::workspace::FormatError&) {
        showFileMessage(QStringLiteral("Unexpected file format."));
        return false;
    } catch (const std::bad_alloc&) {
        showFileMessage(QStringLiteral("Failed to open document."));
        return false;
    }
    m_pFileList = std::move(list);
    m_strOpenedFolder = folderOf(path);
    return true;
}

bool CProject::OnOpenDocument(const QString& path) {
    const QString fullPath = absolutePath(path);
    if (!LoadWorkspaceFile(fullPath))
        return false;
    CDocument::OnOpenDocument(fullPath);
    SetTitle(QFileInfo(fullPath).fileName());
    if (s_pAppServices)
        s_pAppServices->AddToRecentFileList(fullPath);
    const int autoLoad = qel::settings::read(qel::settings::AutoLoadProjectOnStartup);
    FillAllTrees();
    if (autoLoad != 1)
        return true;
    m_strWorkspaceKey = fullPath.left(fullPath.lastIndexOf(QLatin1Char('/')) + 1);
    AutoLoadRememberedFile();
    return true;
}

// Re-opens the file the editor showed last in this workspace; a file that is
// gone or unreadable is skipped without a message.
void CProject::AutoLoadRememberedFile() {
    const std::string section = std::string(qel::settings::kProjects) + m_strWorkspaceKey.toStdString();
    const QString file =
        QString::fromStdString(qel::settings::readString(section, qel::settings::AutoLoadFileName, ""));
    if (file.isEmpty())
        return;
    // A FIFO or device remembered here would block or flood every later open.
    if (qel::files::probeRegularFile(QFile::encodeName(file).toStdString(), SIZE_MAX) != qel::files::ReadStatus::Ok)
        return;
    if (ProjectEditorView* editor = GetEditorView())
        editor->LoadFile(file);
    if (isLambdaProgram(file))
        m_strLastShownProgram = file;
    m_strPendingTitle = m_strWorkspaceKey + QStringLiteral(" - ") + file;
    GoToPosition(0, 0);
}

// Relative paths go back as they were read only into the folder they were
// resolved against; anywhere else they would point to other files.
std::string CProject::SaveWorkspaceBytes(const QString& path) const {
    qel::workspace::WorkspaceData data;
    data.hasList = m_pFileList != nullptr;
    const bool sameFolder = !m_strOpenedFolder.isEmpty() && folderOf(path) == m_strOpenedFolder;
    if (m_pFileList) {
        data.entries.reserve(m_pFileList->size());
        for (const auto& entry : *m_pFileList) {
            const bool keepStored = sameFolder && !entry->GetStoredPath().empty();
            data.entries.push_back(
                {entry->GetKind(), entry->GetNameBytes(), keepStored ? entry->GetStoredPath() : entry->GetPathBytes()});
        }
    }
    return qel::workspace::writeWorkspace(data);
}

bool CProject::OnSaveDocument(const QString& path) {
    const QString fullPath = absolutePath(path);
    QString error;
    try {
        if (!qel::workspace::replaceFile(fullPath, SaveWorkspaceBytes(fullPath), error)) {
            showFileMessage(error);
            return false;
        }
    } catch (const std::exception&) {
        showFileMessage(QStringLiteral("Failed to save document."));
        return false;
    }
    const bool newName = fullPath != absolutePath(GetPathName());
    CDocument::OnSaveDocument(fullPath);
    if (newName)
        SetTitle(QFileInfo(fullPath).fileName());
    return true;
}

bool CProject::NeedsFileNameToSave() const {
    const QFileInfo file(GetPathName());
    return GetPathName().isEmpty() || !file.exists() || !file.isWritable();
}

CProjectFile* CProject::InsertFile(const QString& label, const QString& path, std::int32_t categoryKind,
                                   const CProjectFile* category) {
    if (!m_pFileList)
        return nullptr;
    auto entry = std::make_unique<CProjectFile>(label, path, categoryKind + 1);
    CProjectFile* inserted = entry.get();
    auto position = findEntry(*m_pFileList, category);
    if (position != m_pFileList->end())
        ++position;
    m_pFileList->insert(position, std::move(entry));
    SetModifiedFlag(true);
    return inserted;
}

CProjectFile* CProject::InsertProgram() {
    if (!m_pFileList)
        return nullptr;
    auto root = std::find_if(m_pFileList->begin(), m_pFileList->end(),
                             [](const auto& e) { return e->GetKind() == EntryKind::Root; });
    if (root == m_pFileList->end() || std::next(root) == m_pFileList->end())
        return nullptr;
    const std::size_t at = std::size_t(std::distance(m_pFileList->begin(), root)) + 1;
    const std::pair<const char*, std::int32_t> group[] = {{"Program", EntryKind::Program},
                                                          {"Input", EntryKind::InputCategory},
                                                          {"Translation", EntryKind::TranslationCategory},
                                                          {"Output", EntryKind::OutputCategory}};
    for (std::size_t i = 0; i < std::size(group); ++i)
        m_pFileList->insert(m_pFileList->begin() + std::ptrdiff_t(at + i),
                            std::make_unique<CProjectFile>(QString::fromLatin1(group[i].first), QString(),
                                                           group[i].second));
    SetModifiedFlag(true);
    return (*m_pFileList)[at].get();
}

bool CProject::RemoveEntry(const CProjectFile* entry) {
    if (!m_pFileList)
        return false;
    auto position = findEntry(*m_pFileList, entry);
    if (position == m_pFileList->end())
        return false;
    if (ProjectEditorView* editor = GetEditorView()) {
        const bool shown = !entry->GetPath().isEmpty() && editor->GetFilePath() == entry->GetPath();
        editor->CloseFile(entry->GetPath());
        // The title no longer names the file that the editor dropped.
        if (shown && editor->GetFilePath().isEmpty())
            SetCaption(QString());
    }
    const bool programGroup = entry->GetKind() == EntryKind::Program;
    position = m_pFileList->erase(position);
    SetModifiedFlag(true);
    // A program group's categories and files follow it, all of kinds above 7.
    if (programGroup) {
        auto groupEnd = std::find_if(position, m_pFileList->end(),
                                     [](const auto& e) { return e->GetKind() <= EntryKind::DescriptionFile; });
        m_pFileList->erase(position, groupEnd);
    }
    return true;
}

void CProject::ShowFileInEditor(const QString& path, TreeItemHandle item) {
    if (item != kNoTreeItem)
        m_hEditorItem = item;
    if (ProjectEditorView* editor = GetEditorView())
        editor->LoadFile(path);
    // Remembered even when the editor could not open it.
    if (isLambdaProgram(path))
        m_strLastShownProgram = path;
}

void CProject::SetCaption(const QString& suffix) {
    if (m_strWorkspaceKey.isEmpty())
        m_strWorkspaceKey = GetWorkspaceKey();
    SetTitle(m_strWorkspaceKey + suffix);
}

QString CProject::GetWorkspaceKey() const { return m_strWorkspaceKey.isEmpty() ? GetTitle() : m_strWorkspaceKey; }

QString CProject::GetProgramToRun() {
    ProjectEditorView* editor = GetEditorView();
    QString path = editor ? editor->GetFilePath() : QString();
    if (path.isEmpty())
        return path;
    editor->SaveFile();
    if (!isLambdaProgram(path) && qel::settings::read(qel::settings::UseLastShownProgram) != 0 &&
        !m_strLastShownProgram.isEmpty())
        path = m_strLastShownProgram;
    return path;
}

CProjectFile* CProject::GetSelectedEntry() const {
    ProjectTreeView* tree = GetTreeView();
    return tree ? tree->GetSelectedEntry() : nullptr;
}

// Every tree gets the names; only the one that handed out the item acts.
void CProject::UpdateDefinitions(const std::optional<QStringList>& names) {
    for (ProjectTreeView* tree : qel::viewsOfKind<ProjectTreeView>(*this))
        tree->SetDefinitionItems(names, m_hEditorItem);
}

bool CProject::FindDefinition(const QString& text) {
    if (ProjectEditorView* editor = GetEditorView())
        editor->FindDefinition(text);
    return true;
}

void CProject::OnViewActivated(int viewCode) {
    if (m_nActiveView == kEditorView && viewCode != kEditorView) {
        if (ProjectEditorView* editor = GetEditorView()) {
            editor->SaveFile();
            editor->SetStatusText(QString());
        }
    }
    if (!m_pConsoleView) {
        const std::vector<ProjectConsoleView*> consoles = qel::viewsOfKind<ProjectConsoleView>(*this);
        if (!consoles.empty()) {
            m_pConsoleView = consoles.back();
            m_pConsoleView->writeString("Init ok...\n");
        }
    }
    m_nActiveView = viewCode;
}

void CProject::GoToPosition(int line, int column) {
    for (ProjectEditorView* editor : qel::viewsOfKind<ProjectEditorView>(*this)) {
        editor->GotoLineColumn(line, column);
        editor->ActivatePane();
    }
}

void CProject::ApplyPendingTitle() {
    if (m_strPendingTitle.isEmpty())
        return;
    SetTitle(m_strPendingTitle);
    m_strPendingTitle.clear();
}

void CProject::ConsoleViewDestroyed(ProjectConsoleView* console) {
    if (m_pConsoleView == console)
        m_pConsoleView = nullptr;
}
