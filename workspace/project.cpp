// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/project.h"

#include "core/file_access.h"
#include "core/file_kinds.h"
#include "core/workspace_file.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "workspace/test_group.h"
#include "workspace/workspace_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <new>

namespace {

// Keeps a workspace document: its entry list, title, path and modified flag, together with the
// editors, trees and consoles registered with it. Opening parses into locals and replaces the
// members only once the whole file has been read; DoSave first has the editors save their files,
// then writes the workspace. The entry list is flat, and membership of a category or program group
// follows from position alone, so insertion and removal depend on order. Views and this services
// pointer are not owned: they have to be withdrawn before they die, and the services may be null.
ProjectAppServices* s_pAppServices = nullptr;
// Numbers of the untitled workspaces made so far; never goes back, so a title
// is not given twice in one run.
int s_nUntitledCount = 0;

// Whether the file name (not its folders) marks a lambda program.
bool isLambdaProgram(const QString& path) {
    return qel::file_kinds::nameContains(path.toStdString(), qel::file_kinds::kLambdaProgram);
}

// Gives paths a form that can be compared as strings: /w/a/../p becomes /w/p. Symbolic links are
// not resolved, so two links to one file still differ.
QString absolutePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

QString folderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

void showFileMessage(const QString& text) { qel::showMessage(text, qel::MessageIcon::Warning); }

// Root has to be followed by at least one entry, or InsertProgram refuses to work on the list.
std::unique_ptr<CProjectFileList> newWorkspaceList() {
    auto list = std::make_unique<CProjectFileList>();
    list->push_back(std::make_unique<CProjectFile>(QStringLiteral("Project"), QString(), EntryKind::Root));
    list->push_back(std::make_unique<CProjectFile>(QStringLiteral("Libraries"), QString(), EntryKind::LibraryCategory));
    list->push_back(
        std::make_unique<CProjectFile>(QStringLiteral("Descriptions"), QString(), EntryKind::DescriptionCategory));
    qel::workspace::addTestGroup(*list);
    return list;
}

// Compares addresses and never reads through `entry`, so null or a pointer to something outside
// the list gives end().
CProjectFileList::iterator findEntry(CProjectFileList& list, const CProjectFile* entry) {
    return std::find_if(list.begin(), list.end(), [entry](const auto& e) { return e.get() == entry; });
}

// Ignores null and repeats, so a view keeps the place of its first registration; firstOf and
// lastOf depend on that order.
template <class View>
void addOnce(std::vector<View*>& views, View* view) {
    if (view && std::find(views.begin(), views.end(), view) == views.end())
        views.push_back(view);
}

template <class View>
void removeFrom(std::vector<View*>& views, const View* view) {
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

template <class View>
View* firstOf(const std::vector<View*>& views) {
    return views.empty() ? nullptr : views.front();
}

template <class View>
View* lastOf(const std::vector<View*>& views) {
    return views.empty() ? nullptr : views.back();
}

}  // namespace

CProject::CProject() = default;
CProject::~CProject() = default;

void CProject::SetAppServices(ProjectAppServices* services) { s_pAppServices = services; }

void CProject::SetTitle(const QString& title) {
    if (title == m_strTitle)
        return;
    m_strTitle = title;
    emit titleChanged(m_strTitle);
}

// The star is added only here and is not part of m_strTitle, so the title can be compared and
// reused without stripping it.
QString CProject::GetCaption() const {
    return m_unsavedEditors.empty() ? m_strTitle : m_strTitle + QStringLiteral(" *");
}

// Erasing before adding keeps each editor in the list at most once. The signal is sent only when
// the list turns from empty to non-empty or back: a second unsaved editor changes nothing in the
// caption. It carries the bare title, so a receiver that wants the star has to ask GetCaption.
void CProject::SetEditorUnsaved(const ProjectEditorView* editor, bool unsaved) {
    const bool before = !m_unsavedEditors.empty();
    std::erase(m_unsavedEditors, editor);
    if (unsaved)
        m_unsavedEditors.push_back(editor);
    if (before != !m_unsavedEditors.empty())
        emit titleChanged(m_strTitle);
}

void CProject::SetPathName(const QString& path) { m_strPathName = path; }

void CProject::SetModifiedFlag(bool modified) {
    if (modified == m_bModified)
        return;
    m_bModified = modified;
    emit modifiedChanged(modified);
}

void CProject::SetRunState(const WorkspaceRunState& state) {
    if (state == m_runState)
        return;
    m_runState = state;
    emit runStateChanged();
}

void CProject::AddView(ProjectEditorView* editor) { addOnce(m_editors, editor); }
void CProject::AddView(ProjectTreeView* tree) { addOnce(m_trees, tree); }
void CProject::RemoveView(ProjectEditorView* editor) {
    removeFrom(m_editors, editor);
    // An editor that leaves with unsaved text would otherwise keep the star in the caption for
    // good.
    SetEditorUnsaved(editor, false);
}
void CProject::RemoveView(ProjectTreeView* tree) { removeFrom(m_trees, tree); }

void CProject::AddConsole(std::shared_ptr<qel::RunConsole> console) {
    if (console)
        m_consoles.push_back(std::move(console));
}

void CProject::RemoveConsole(const qel::RunConsole* console) {
    m_consoles.erase(std::remove_if(m_consoles.begin(), m_consoles.end(),
                                    [console](const auto& each) { return each.get() == console; }),
                     m_consoles.end());
    // Letting go of the current console makes the next OnViewActivated take the newest one left.
    // The pointer is only compared, since the erase above may already have destroyed the console.
    if (m_pConsole.get() == console)
        m_pConsole.reset();
}

// The first view registered and still present, or null when there is none; callers have to check.
ProjectEditorView* CProject::GetEditorView() const { return firstOf(m_editors); }
ProjectTreeView* CProject::GetTreeView() const { return firstOf(m_trees); }
ProjectEditorView* CProject::GetLastEditorView() const { return lastOf(m_editors); }
ProjectTreeView* CProject::GetLastTreeView() const { return lastOf(m_trees); }

void CProject::FillAllTrees() {
    // Runs over a copy, so that a tree registering or removing a view while it fills cannot
    // invalidate the loop. The other loops over views copy for the same reason.
    for (ProjectTreeView* tree : std::vector<ProjectTreeView*>(m_trees))
        tree->FillTree();
}

bool CProject::OnNewDocument() {
    m_strPathName.clear();
    SetModifiedFlag(false);
    const bool untitled = GetTitle().isEmpty();
    // The number is provisional: with a count of 0 the title becomes LCProj1, and the count moves
    // on only at the end of the method.
    if (untitled)
        SetTitle(QStringLiteral("LCProj%1").arg(s_nUntitledCount + 1));
    // The path names a file that does not exist yet, so that Save asks for
    // a name while proposing this one.
    SetPathName(QDir::current().absoluteFilePath(GetWorkspaceKey()));
    m_pFileList = newWorkspaceList();
    m_evalDefinitions.clear();
    m_strWorkspaceKey.clear();
    FillAllTrees();
    if (s_pAppServices && !s_pAppServices->MainWindowExists())
        return false;
    // Reached only when there are no services or the main window exists; the early return above
    // leaves the number free for the next untitled workspace.
    if (untitled)
        ++s_nUntitledCount;
    return true;
}

// Reports each failure to the user itself and then leaves all members as they were, so the
// workspace open before stays usable. Path, title and modified flag are left to OnOpenDocument.
bool CProject::LoadWorkspaceFile(const QString& path) {
    QString error;
    const std::optional<std::string> bytes = qel::workspace::readFileBytes(path, error);
    if (!bytes) {
        showFileMessage(error);
        return false;
    }
    // Stays null when the file holds no list. The member then becomes null too, which is why the
    // methods working on the list test it first.
    std::unique_ptr<CProjectFileList> list;
    std::vector<std::string> definitions;
    try {
        qel::workspace::WorkspaceData data = qel::workspace::readWorkspace(*bytes);
        definitions = std::move(data.definitions);
        if (data.hasList) {
            list = std::make_unique<CProjectFileList>();
            list->reserve(data.entries.size());
            const QString folder = folderOf(path);
            for (auto& record : data.entries) {
                list->push_back(CProjectFile::fromBytes(record.kind, std::move(record.name), std::move(record.path)));
                // Relative paths count from the workspace file's folder, not the current
                // directory: a/b in /w/p means /w/a/b.
                list->back()->ResolveAgainst(folder);
            }
            qel::workspace::addTestGroup(*list);
        }
    } catch (const qel::workspace::FormatError&) {
        showFileMessage(QStringLiteral("Unexpected file format."));
        return false;
    } catch (const std::bad_alloc&) {
        showFileMessage(QStringLiteral("Failed to open document."));
        return false;
    }
    // Destroys the old entries, so entry pointers handed out earlier are dead from here on;
    // OnOpenDocument refills the trees afterwards.
    m_pFileList = std::move(list);
    m_evalDefinitions = std::move(definitions);
    m_strOpenedFolder = folderOf(path);
    return true;
}

// Setting the same lines again does not mark the workspace as modified, so it causes no question
// about saving on close.
void CProject::SetEvalDefinitions(std::vector<std::string> lines) {
    if (lines == m_evalDefinitions)
        return;
    m_evalDefinitions = std::move(lines);
    SetModifiedFlag(true);
}

bool CProject::OnOpenDocument(const QString& path) {
    const QString fullPath = absolutePath(path);
    // Has to come first: a failed load returns before path, title or the list of recent files
    // changes.
    if (!LoadWorkspaceFile(fullPath))
        return false;
    m_strPathName = fullPath;
    SetModifiedFlag(false);
    SetTitle(QFileInfo(fullPath).fileName());
    if (s_pAppServices)
        s_pAppServices->AddToRecentFileList(fullPath);
    const int autoLoad = qel::settings::read(qel::settings::AutoLoadProjectOnStartup);
    FillAllTrees();
    if (autoLoad != 1)
        return true;
    // The folder with its closing slash: /w/p gives /w/. It serves both as part of the settings
    // section and as the start of the window title.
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
    // The file is remembered and named in the title below even when no editor is registered yet.
    if (ProjectEditorView* editor = GetEditorView())
        editor->LoadFile(file);
    if (isLambdaProgram(file))
        m_strLastShownProgram = file;
    m_strPendingTitle = m_strWorkspaceKey + QStringLiteral(" - ") + file;
    // A zero timer fires once control is back in the event loop, so this title replaces the plain
    // file name that OnOpenDocument has set. A SetCaption before then empties the pending title
    // and so cancels it.
    QTimer::singleShot(0, this, &CProject::ApplyPendingTitle);
    GoToPosition(0, 0);
}

// Relative paths go back as they were read only into the folder they were
// resolved against; anywhere else they would point to other files.
std::string CProject::SaveWorkspaceBytes(const QString& path) const {
    qel::workspace::WorkspaceData data;
    // Keeps a workspace without a list apart from one whose list is empty; loading makes the same
    // distinction.
    data.hasList = m_pFileList != nullptr;
    // Opened as /w/p, a stored path a/b is written back as a/b when saving to /w/q, but as the
    // entry's resolved path when saving to /v/p. A workspace that never came from a file has no
    // opened folder and writes current paths.
    const bool sameFolder = !m_strOpenedFolder.isEmpty() && folderOf(path) == m_strOpenedFolder;
    if (m_pFileList) {
        data.entries.reserve(m_pFileList->size());
        for (std::size_t i = 0; i < m_pFileList->size(); ++i) {
            // Tested by index because the answer depends on the entry's place in the list. Skipped
            // entries leave no gap in what is written.
            if (qel::workspace::isUnstoredTestGroup(*m_pFileList, i))
                continue;
            const CProjectFile* entry = (*m_pFileList)[i].get();
            const bool keepStored = sameFolder && !entry->GetStoredPath().empty();
            data.entries.push_back(
                {entry->GetKind(), entry->GetNameBytes(), keepStored ? entry->GetStoredPath() : entry->GetPathBytes()});
        }
    }
    data.definitions = m_evalDefinitions;
    return qel::workspace::writeWorkspace(data);
}

// Path, flag and title change only after the file has been replaced. After a failure the workspace
// still counts as modified, so SaveModified asks again.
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
    // Has to be worked out before the next line overwrites the old path.
    const bool newName = fullPath != absolutePath(GetPathName());
    m_strPathName = fullPath;
    SetModifiedFlag(false);
    if (newName)
        SetTitle(QFileInfo(fullPath).fileName());
    return true;
}

// True for a new workspace, whose path names no existing file, and also when the file has since
// been deleted or is read-only. DoFileSave then asks for a name.
bool CProject::NeedsFileNameToSave() const {
    const QFileInfo file(GetPathName());
    return GetPathName().isEmpty() || !file.exists() || !file.isWritable();
}

bool CProject::DoFileSave() { return DoSave(NeedsFileNameToSave() ? QString() : m_strPathName); }

QString CProject::AskSavePath() const {
    // For a new workspace the path is the current folder plus the title, so /w/LCProj1 opens the
    // dialog in /w proposing LCProj1. A bare title is not absolute and leaves the folder open.
    const QString proposed = m_strPathName.isEmpty() ? m_strTitle : m_strPathName;
    const QFileInfo file(proposed);
    qel::FileDialogRequest request =
        qel::workspaceFileDialog(QStringLiteral("Save Workspace As"), file.isAbsolute() ? file.absolutePath() : "");
    request.save = true;
    request.fileMustExist = false;
    request.proposedName = file.fileName();
    // Cancelling gives an empty string, which DoSave takes as "do not save".
    return qel::chooseFile(request, nullptr).value_or(QString());
}

// An empty `path` means asking the user. False means that the user cancelled or the write failed;
// OnSaveDocument has already shown the message for the latter.
bool CProject::DoSave(const QString& path) {
    for (ProjectEditorView* editor : std::vector<ProjectEditorView*>(m_editors))
        editor->SaveFile();
    const QString target = path.isEmpty() ? AskSavePath() : path;
    if (target.isEmpty() || !OnSaveDocument(target))
        return false;
    // A name the user chose retitles the workspace even when it is the old
    // one; saving again keeps the title it has (it names the editor's file).
    if (path.isEmpty())
        SetTitle(QFileInfo(m_strPathName).fileName());
    // Uses the member, not `target`, because OnSaveDocument has made it absolute and cleaned it.
    if (s_pAppServices)
        s_pAppServices->AddToRecentFileList(m_strPathName);
    return true;
}

// Returns whether the caller may go on and drop the workspace. The order matters: finishing a
// pending edit in a tree can itself modify the workspace, so it has to precede the test of the
// modified flag.
bool CProject::SaveModified() {
    for (ProjectTreeView* tree : std::vector<ProjectTreeView*>(m_trees))
        tree->CommitPendingEdit();
    if (!KeepsEditorText())
        return false;
    if (!IsModified())
        return true;
    const QString name = m_strPathName.isEmpty() ? m_strTitle : QFileInfo(m_strPathName).fileName();
    qel::Message message;
    message.text = QStringLiteral("Save changes to %1?").arg(name);
    message.icon = qel::MessageIcon::Question;
    message.buttons = qel::MessageButtons::YesNoCancel;
    switch (qel::showMessage(message)) {
    case qel::MessageResult::Cancel: return false;
    // Passes the result on, so cancelling the file dialog or failing to write also stops the
    // caller. Answering No goes on without saving.
    case qel::MessageResult::Yes: return DoFileSave();
    default: return true;
    }
}

// Checks in order of cost to the user: a run in progress refuses at once, then the window's own
// editor has to give up its text, and only the last window brings up the question about the
// workspace.
bool CProject::CanCloseWindow(bool lastWindow, ProjectEditorView* windowEditor) {
    if (m_runState.executing) {
        showFileMessage(QStringLiteral("There is still a thread running.\nCan't close now."));
        return false;
    }
    if (windowEditor && !windowEditor->WriteBackBeforeClosing())
        return false;
    return !lastWindow || SaveModified();
}

bool CProject::KeepsEditorText() {
    ProjectEditorView* editor = GetEditorView();
    return !editor || editor->WriteBackBeforeClosing();
}

// Puts the entry directly behind its category, ahead of files added before; a category that is not
// in the list sends it to the end. A file's kind is its category's kind plus one.
CProjectFile* CProject::InsertFile(const QString& label, const QString& path, std::int32_t categoryKind,
                                   const CProjectFile* category) {
    if (!m_pFileList)
        return nullptr;
    auto entry = std::make_unique<CProjectFile>(label, path, categoryKind + 1);
    // Taken before the unique_ptr is moved. The entry itself stays where it is when the vector
    // grows, so the pointer remains good until the entry is removed.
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
    // An index, because each insert below may invalidate iterators. With Root at 0 the four
    // entries land at 1 to 4, and older program groups move behind them.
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

// Only a Program entry takes others with it; removing a category removes that one entry and leaves
// its files in the list. `entry` is destroyed by the call and must not be used afterwards.
bool CProject::RemoveEntry(const CProjectFile* entry) {
    if (!m_pFileList)
        return false;
    auto position = findEntry(*m_pFileList, entry);
    if (position == m_pFileList->end())
        return false;
    if (ProjectEditorView* editor = GetEditorView()) {
        // Has to be noted before CloseFile, which can empty the editor's path.
        const bool shown = !entry->GetPath().isEmpty() && editor->GetFilePath() == entry->GetPath();
        editor->CloseFile(entry->GetPath());
        // The title no longer names the file that the editor dropped.
        if (shown && editor->GetFilePath().isEmpty())
            SetCaption(QString());
    }
    // Read now because the erase destroys the entry.
    const bool programGroup = entry->GetKind() == EntryKind::Program;
    // erase returns the entry that followed, which is where the rest of the program's group
    // starts.
    position = m_pFileList->erase(position);
    SetModifiedFlag(true);
    // A program group's categories and files follow it, all of kinds above 7
    // but those of the tests.
    if (programGroup) {
        auto groupEnd = std::find_if(position, m_pFileList->end(), [](const auto& e) {
            const std::int32_t kind = e->GetKind();
            return kind <= EntryKind::DescriptionFile || kind == EntryKind::TestCategory || kind == EntryKind::TestFile;
        });
        // Removes nothing when the entry after the program already lies outside its group.
        m_pFileList->erase(position, groupEnd);
    }
    return true;
}

void CProject::ShowFileInEditor(const QString& path, TreeItemHandle item) {
    ProjectEditorView* editor = GetEditorView();
    // A text that could not be saved stays in the editor (the console says
    // why) instead of giving way to another file.
    if (editor && !editor->SaveFile())
        return;
    // Without an item the earlier one stays, and UpdateDefinitions goes on handing that one to the
    // trees.
    if (item != kNoTreeItem)
        m_hEditorItem = item;
    if (editor)
        editor->LoadFile(path);
    // Remembered even when the editor could not open it.
    if (isLambdaProgram(path))
        m_strLastShownProgram = path;
}

void CProject::SetCaption(const QString& suffix) {
    // A file shown after the reopened one names the window, not the reopened one.
    m_strPendingTitle.clear();
    // The key is fixed on first use. From the title LCProj1 and the suffix " - a" comes "LCProj1 -
    // a"; were the key not kept, the next suffix " - b" would give "LCProj1 - a - b".
    if (m_strWorkspaceKey.isEmpty())
        m_strWorkspaceKey = GetWorkspaceKey();
    SetTitle(m_strWorkspaceKey + suffix);
}

QString CProject::GetWorkspaceKey() const { return m_strWorkspaceKey.isEmpty() ? GetTitle() : m_strWorkspaceKey; }

QString CProject::GetProgramToRun() {
    ProjectEditorView* editor = GetEditorView();
    QString path = editor ? editor->GetFilePath() : QString();
    // Also covers the case without an editor, whose path is empty, so the editor can be used below
    // without another test.
    if (path.isEmpty())
        return path;
    editor->SaveFile();
    // The remembered program steps in only when the shown file is not a program itself, the
    // setting is on and a program has been shown before. Otherwise the shown file is returned,
    // program or not.
    if (!isLambdaProgram(path) && qel::settings::read(qel::settings::UseLastShownProgram) != 0 &&
        !m_strLastShownProgram.isEmpty())
        path = m_strLastShownProgram;
    return path;
}

// Gives each folder once, in the order of the entries: /w/l/a and /w/l/b together yield one /w/l.
// Entries without a path are passed over.
QStringList CProject::LibraryFolders() const {
    QStringList folders;
    if (!m_pFileList)
        return folders;
    for (const auto& entry : *m_pFileList)
        if (entry->GetKind() == EntryKind::LibraryFile && !entry->GetPath().isEmpty())
            if (const QString folder = folderOf(entry->GetPath()); !folders.contains(folder))
                folders << folder;
    return folders;
}

CProjectFile* CProject::GetSelectedEntry() const {
    ProjectTreeView* tree = GetTreeView();
    return tree ? tree->GetSelectedEntry() : nullptr;
}

// Every tree gets the names; only the one that handed out the item acts.
void CProject::UpdateDefinitions(const std::optional<QStringList>& names) {
    for (ProjectTreeView* tree : std::vector<ProjectTreeView*>(m_trees))
        tree->SetDefinitionItems(names, m_hEditorItem);
}

// The result is true with or without an editor or a match, so it does not tell whether the text
// was found.
bool CProject::FindDefinition(const QString& text) {
    if (ProjectEditorView* editor = GetEditorView())
        editor->FindDefinition(text);
    return true;
}

void CProject::OnViewActivated(qel::ViewKind view) {
    // Acts only on leaving the editor for another kind of view; m_activeView still holds the
    // previous view here and is updated last.
    if (m_activeView == qel::ViewKind::Editor && view != qel::ViewKind::Editor) {
        if (ProjectEditorView* editor = GetEditorView()) {
            editor->SaveFile();
            editor->SetStatusText(QString());
        }
    }
    // Takes the newest console once and keeps it until RemoveConsole drops it, so the greeting is
    // written once for each console taken.
    if (!m_pConsole && !m_consoles.empty()) {
        m_pConsole = m_consoles.back();
        m_pConsole->writeString("Init ok...\n");
    }
    m_activeView = view;
}

void CProject::GoToPosition(int line, int column) {
    for (ProjectEditorView* editor : std::vector<ProjectEditorView*>(m_editors)) {
        editor->GotoLineColumn(line, column);
        editor->ActivatePane();
    }
}

void CProject::ApplyPendingTitle() {
    // Empty when SetCaption has named another file in the meantime, or when an earlier timer has
    // already applied the title.
    if (m_strPendingTitle.isEmpty())
        return;
    SetTitle(m_strPendingTitle);
    m_strPendingTitle.clear();
}

namespace qel {
FileDialogRequest workspaceFileDialog(const QString& title, const QString& folder) {
    // The document string's fourth and fifth parts: the filter's label and the extension.
    const QString document = res::loadString(res::IDS_WORKSPACE_DOCUMENT);
    // section counts from 0, so 3 is the fourth part. A missing part gives an empty string.
    const QString label = document.section(QLatin1Char('\n'), 3, 3);
    const QString extension = document.section(QLatin1Char('\n'), 4, 4);
    FileDialogRequest request;
    request.title = title;
    // Label and pattern alternate between bars: with label L and extension .x this reads
    // "L|*.x|All-Files (*.*)|*.*||".
    request.filter = label + QStringLiteral("|*") + extension + QStringLiteral("|All-Files (*.*)|*.*||");
    // The default extension goes without its dot: .x becomes x, and x stays x.
    request.defaultExtension = extension.mid(extension.startsWith(QLatin1Char('.')) ? 1 : 0);
    request.folder = folder;
    return request;
}
}  // namespace qel
