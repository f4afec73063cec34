// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workspace document: the entry list and the evaluation line's
// definitions (its persistent content, kept in a ".qel" file), its path,
// title and modified flag, the run state of its Build menu, and the
// run-time state of its windows.  A model without
// widgets: the tree, editor and console reach it and are reached through the
// views of project_views.h, and everything that shows the document follows
// its signals.

#include "core/run_console.h"
#include "core/view_kind.h"
#include "platform/file_dialog.h"
#include "workspace/project_file.h"
#include "workspace/project_views.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the Build menu of a workspace is doing.  Compile and Execute are
// refused while `executing`; Pause and Stop act only while executing and no
// stop has been asked for.
struct WorkspaceRunState {
    bool compiling = false;      // a Compile (not a Build) has not ended yet
    bool executing = false;      // an execution goes on
    bool paused = false;         // that execution is held by Pause
    bool stopRequested = false;  // Stop has been given to that execution
    // What the run indicator shows: something moves.
    bool running() const { return compiling || (executing && !paused); }
    bool operator==(const WorkspaceRunState&) const = default;
};

class CProject : public QObject {
    Q_OBJECT
public:
    CProject();
    ~CProject() override;

    const QString& GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title);
    // The title as the workspace's windows show it: with " *" while an
    // editor holds text that its file does not.
    QString GetCaption() const;
    // An editor of the workspace tells whether its file lacks its text.
    void SetEditorUnsaved(const ProjectEditorView* editor, bool unsaved);
    // The workspace file's full path; for a new workspace the file it would
    // be saved as, which does not exist yet.
    const QString& GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true);

    // A document left untitled gets "LCProj" and the next running number
    // (LCProj1, LCProj2, ...) when OnNewDocument succeeds.  Fails, and the
    // caller discards the document, while the main window does not exist.
    bool OnNewDocument();
    // Reads the workspace file; relative entry paths are taken against the
    // file's folder.  Reports failures itself and returns false.  Then
    // re-opens the workspace's remembered editor file when
    // "AutoLoadProjectOnStartup" is 1.
    bool OnOpenDocument(const QString& path);
    // Writes the workspace through a temporary file; on failure shows the
    // message, leaves the document modified and the old file untouched.
    // Saving under another name makes that file's name the title.
    bool OnSaveDocument(const QString& path);
    // True when Save must ask for a file name first: the workspace was never
    // saved, or its file is missing or read-only.
    bool NeedsFileNameToSave() const;

    // Save Workspace: asks for a name first when NeedsFileNameToSave.
    bool DoFileSave();
    // Saves under `path`; an empty path asks for one (Save Workspace As).
    // The editors write their text back first.  The recent-file list learns
    // the path.
    bool DoSave(const QString& path);
    // Before the workspace closes: asks before an editor text that could
    // not be saved is lost, then offers to save a modified workspace ("Save
    // changes to %1?"); false when the user cancels or the save fails.
    bool SaveModified();
    // Asked before one of the workspace's windows closes: refused, with a
    // box, while an execution goes on; then the window's editor writes its
    // text back (and may refuse when that fails); the last window offers to
    // save the workspace.
    bool CanCloseWindow(bool lastWindow, ProjectEditorView* windowEditor = nullptr);

    // The entry list; nullptr only for a workspace read from an empty file
    // (or the null object), which holds nothing and takes no inserts.
    const CProjectFileList* GetFileList() const { return m_pFileList.get(); }

    // Adds a file of kind `categoryKind` + 1 directly after `category` (at
    // the end when `category` is not in the list).
    CProjectFile* InsertFile(const QString& label, const QString& path, std::int32_t categoryKind,
                             const CProjectFile* category);
    // Adds a program group ("Program" with "Input", "Translation", "Output")
    // right after the first root entry; nullptr, changing nothing, when there
    // is no root or nothing follows it.
    CProjectFile* InsertProgram();
    // Removes the entry (a program group with its categories and files) from
    // the list; the editor drops the entry's file unsaved.  No file on disk
    // is touched.  False when the entry is not in the list.
    bool RemoveEntry(const CProjectFile* entry);

    // Loads `path` into the editor; `item` (when not kNoTreeItem) becomes the
    // tree item that receives the editor's definition names.
    void ShowFileInEditor(const QString& path, TreeItemHandle item);
    // The title becomes the workspace key followed by `suffix`.
    void SetCaption(const QString& suffix);
    // The workspace's folder (with its trailing separator) once an open with
    // auto-load has set it, or else the title it had when first needed; the
    // suffix of the workspace's settings section "Settings\\Projects\\" + key.
    QString GetWorkspaceKey() const;
    // The file the compile and execute commands act on: the editor's file
    // (saved first), or the last lambda program shown when the editor's file
    // is none and "UseLastShownProgram" is on.  Empty without an editor file.
    QString GetProgramToRun();
    // The folders of the workspace's library entries, in list order, each
    // once: where a compile of the workspace looks for includes before the
    // library path.
    QStringList LibraryFolders() const;
    // The entry selected in the first tree view, or nullptr.
    CProjectFile* GetSelectedEntry() const;
    // From the editor: the names its text defines (nullopt: none), shown
    // under the tree item remembered by ShowFileInEditor.
    void UpdateDefinitions(const std::optional<QStringList>& names);
    // Asks the editor to find the definition named by `text`.
    bool FindDefinition(const QString& text);
    // Called by a view that becomes active.  Leaving the editor saves its
    // text; the first activation finds the console and writes "Init ok...\n"
    // to it.
    void OnViewActivated(qel::ViewKind view);
    // Every editor view moves its caret to (line, column), from 0, and
    // becomes the active pane of its window.
    void GoToPosition(int line, int column);
    // A title queued by the open's auto-load; it replaces the file name as
    // the title once the open has been shown (the event loop's next turn).
    const QString& GetPendingTitle() const { return m_strPendingTitle; }
    void ApplyPendingTitle();

    const QString& GetLastShownProgram() const { return m_strLastShownProgram; }
    qel::ViewKind GetActiveView() const { return m_activeView; }
    TreeItemHandle GetEditorItem() const { return m_hEditorItem; }

    // The views of the workspace's windows, in the order they were added.
    void AddView(ProjectEditorView* editor);
    void AddView(ProjectTreeView* tree);
    void RemoveView(ProjectEditorView* editor);
    void RemoveView(ProjectTreeView* tree);
    // A console the workspace may write its messages to; the one added last
    // when the workspace first needs one becomes the workspace's console.
    void AddConsole(std::shared_ptr<qel::RunConsole> console);
    // The console is going: the workspace stops writing to it.
    void RemoveConsole(const qel::RunConsole* console);

    // The definitions typed into the evaluation line ("define _name = term"
    // lines, in the order typed), which the terms typed there see.  They
    // are kept in the workspace file: a change marks the workspace modified,
    // and closing it without saving forgets them.
    const std::vector<std::string>& GetEvalDefinitions() const { return m_evalDefinitions; }
    void SetEvalDefinitions(std::vector<std::string> lines);

    // The first editor and tree view (nullptr without one): the ones the
    // workspace's operations use; the last ones: what the Build menu's texts
    // follow.
    ProjectEditorView* GetEditorView() const;
    ProjectTreeView* GetTreeView() const;
    ProjectEditorView* GetLastEditorView() const;
    ProjectTreeView* GetLastTreeView() const;
    // The workspace's console for messages, found at the first view
    // activation; worker threads keep a copy and write to it.  Null before.
    const std::shared_ptr<qel::RunConsole>& Console() const { return m_pConsole; }

    // The Build menu's state; changed on the user-interface thread only.
    const WorkspaceRunState& GetRunState() const { return m_runState; }
    void SetRunState(const WorkspaceRunState& state);

    static void SetAppServices(ProjectAppServices* services);

signals:
    void titleChanged(const QString& title);
    void modifiedChanged(bool modified);
    void runStateChanged();

private:
    // The editor's text is in its file, or the user lets it go (the same
    // Retry, Discard, Cancel as closing the editor's window).
    bool KeepsEditorText();
    void FillAllTrees();
    void AutoLoadRememberedFile();
    bool LoadWorkspaceFile(const QString& path);
    std::string SaveWorkspaceBytes(const QString& path) const;
    QString AskSavePath() const;

    QString m_strTitle;
    QString m_strPathName;
    bool m_bModified = false;
    QString m_strLastShownProgram;
    QString m_strPendingTitle;
    qel::ViewKind m_activeView = qel::ViewKind::None;
    std::unique_ptr<CProjectFileList> m_pFileList;
    std::vector<std::string> m_evalDefinitions;
    QString m_strWorkspaceKey;
    TreeItemHandle m_hEditorItem = kNoTreeItem;
    // The folder that relative paths were resolved against at open.
    QString m_strOpenedFolder;
    std::vector<ProjectEditorView*> m_editors;
    std::vector<const ProjectEditorView*> m_unsavedEditors;
    std::vector<ProjectTreeView*> m_trees;
    std::vector<std::shared_ptr<qel::RunConsole>> m_consoles;
    std::shared_ptr<qel::RunConsole> m_pConsole;
    WorkspaceRunState m_runState;
};

namespace qel {
// The file dialog for workspace files: "QEL-Developer Project Files (*.qel)"
// and "All-Files (*.*)", extension ".qel", starting in `folder`.
FileDialogRequest workspaceFileDialog(const QString& title, const QString& folder);
}  // namespace qel
