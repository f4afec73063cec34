// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workspace document: the entry list (its whole persistent content, kept
// in a ".qel" file) and the run-time state of one workspace window.  A model
// without widgets; the tree, editor and console reach it and are reached
// through the views of project_views.h.  The commands of the Build menu keep
// their part of the class in a source file of their own.

#include "platform/document.h"
#include "workspace/project_file.h"
#include "workspace/project_views.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CProject : public CDocument {
    Q_OBJECT
public:
    // The codes the views pass to OnViewActivated.
    static constexpr int kTreeView = 1;
    static constexpr int kEditorView = 2;
    static constexpr int kConsoleView = 3;

    CProject();
    ~CProject() override;

    // A document left untitled gets "LCProj" and the next running number
    // (LCProj1, LCProj2, ...) when OnNewDocument succeeds.  Fails, and the
    // caller discards the document, while the main window does not exist.
    bool OnNewDocument() override;
    // Reads the workspace file; relative entry paths are taken against the
    // file's folder.  Reports failures itself and returns false.  Then
    // re-opens the workspace's remembered editor file when
    // "AutoLoadProjectOnStartup" is 1.
    bool OnOpenDocument(const QString& path) override;
    // Writes the workspace through a temporary file; on failure shows the
    // message, leaves the document modified and the old file untouched.
    // Saving under another name makes that file's name the title.
    bool OnSaveDocument(const QString& path) override;
    // True when Save must ask for a file name first: the workspace was never
    // saved, or its file is missing or read-only.
    bool NeedsFileNameToSave() const;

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
    // The entry selected in the first tree view, or nullptr.
    CProjectFile* GetSelectedEntry() const;
    // From the editor: the names its text defines (nullopt: none), shown
    // under the tree item remembered by ShowFileInEditor.
    void UpdateDefinitions(const std::optional<QStringList>& names);
    // Asks the editor to find the definition named by `text`.
    bool FindDefinition(const QString& text);
    // Called by a view that becomes active, with kTreeView, kEditorView or
    // kConsoleView.  Leaving the editor saves its text; the first activation
    // finds the console and writes "Init ok...\n" to it.
    void OnViewActivated(int viewCode);
    // Every editor view moves its caret to (line, column), from 0, and
    // becomes the active pane of its window.
    void GoToPosition(int line, int column);
    // A title queued by the open's auto-load; applied at the next idle-time
    // refresh of the command states.
    const QString& GetPendingTitle() const { return m_strPendingTitle; }
    void ApplyPendingTitle();
    // The console tells the document it is being destroyed.
    void ConsoleViewDestroyed(ProjectConsoleView* console);

    const QString& GetLastShownProgram() const { return m_strLastShownProgram; }
    int GetActiveView() const { return m_nActiveView; }
    TreeItemHandle GetEditorItem() const { return m_hEditorItem; }

    // The first editor and tree view in the document's view list (nullptr
    // without one): the ones the workspace's operations use.
    ProjectEditorView* GetEditorView() const;
    ProjectTreeView* GetTreeView() const;

    static void SetAppServices(ProjectAppServices* services);

    // The workspace's console for messages, found at the first view
    // activation; worker threads write to it.
    ProjectConsoleView* m_pConsoleView = nullptr;

    // Run state shared with the Build commands: paused, and a compile or
    // execution in progress.  Written from worker threads when a run ends.
    std::atomic<int> m_bPaused{0};
    std::atomic<int> m_bRunning{0};

private:
    void FillAllTrees();
    void AutoLoadRememberedFile();
    bool LoadWorkspaceFile(const QString& path);
    std::string SaveWorkspaceBytes(const QString& path) const;

    QString m_strLastShownProgram;
    QString m_strPendingTitle;
    int m_nActiveView = 0;
    std::unique_ptr<CProjectFileList> m_pFileList;
    QString m_strWorkspaceKey;
    TreeItemHandle m_hEditorItem = kNoTreeItem;
    // The folder that relative paths were resolved against at open.
    QString m_strOpenedFolder;
};
