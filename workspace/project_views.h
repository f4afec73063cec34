// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The workspace's windows as the document sees them.  A window registers its
// editor and tree with the document (CProject::AddView) and removes them
// before they go; the document uses the first one of each kind, so it needs
// no widget and its operations can be driven by fakes.  Consoles are
// registered as the engine's console interface (CProject::AddConsole).

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

class CProjectFile;

// A tree item named to the document.  The tree hands the values out and must
// recognise stale ones (an item deleted, the tree rebuilt, or a handle of
// another tree view of the same workspace) and ignore them.  0 is no item.
using TreeItemHandle = std::uintptr_t;
inline constexpr TreeItemHandle kNoTreeItem = 0;

// The editor of a workspace.
class ProjectEditorView {
public:
    virtual ~ProjectEditorView() = default;
    // Reads the file into the editor and records it as the editor's file and
    // as the workspace's auto-load file (under "Settings\\Projects\\" +
    // CProject::GetWorkspaceKey()); sets the window title through
    // CProject::SetCaption; reports its own failures in the console.
    // Returns true when the file was loaded.
    virtual bool LoadFile(const QString& path) = 0;
    // Writes the text back when it is modified, or when its last save
    // failed; true when the file holds the text.
    virtual bool SaveFile() = 0;
    // Before the editor's window closes: writes unsaved text back and, when
    // that fails, lets the user retry, drop the text, or refuse (false).
    virtual bool WriteBackBeforeClosing() { return SaveFile(); }
    // When the editor's file is exactly `path`, forgets it and drops its text
    // unsaved.
    virtual void CloseFile(const QString& path) = 0;
    // The editor's file; empty when it shows none.
    virtual QString GetFilePath() const = 0;
    virtual void SetStatusText(const QString& text) = 0;
    // Line and column from 0.
    virtual void GotoLineColumn(int line, int column) = 0;
    // Collects the definition names of the text and reports them through
    // CProject::UpdateDefinitions.
    virtual void ScanDefinitions() = 0;
    // Finds the definition named by `text` in the editor's text.
    virtual bool FindDefinition(const QString& text) = 0;
    // Makes this editor the active pane of its window, which gives it the
    // focus.
    virtual void ActivatePane() = 0;
    // A compile of the workspace has ended; called on the user-interface
    // thread.  An editor that shows a compiled program rereads it.  Does
    // nothing by default.
    virtual void OnCompilerDone() {}
};

// The workspace tree.
class ProjectTreeView {
public:
    virtual ~ProjectTreeView() = default;
    // Rebuilds all items from the document's entry list; false only when the
    // view has no document or no tree window yet.
    virtual bool FillTree() = 0;
    // Brings the definition items under `fileItem` in line with `names`
    // (nullopt: remove them all).  False when the item is not a file item of
    // this tree.
    virtual bool SetDefinitionItems(const std::optional<QStringList>& names, TreeItemHandle fileItem) = 0;
    // The entry of the selected item; nullptr without a selection or for a
    // definition item.
    virtual CProjectFile* GetSelectedEntry() const = 0;
    // Ends a label edit still open as if the user had confirmed it, so that
    // the document holds it before anyone asks whether to save.
    virtual void CommitPendingEdit() {}
};

// What a workspace needs from the application.  The shell installs one with
// CProject::SetAppServices; without one, a new workspace is always allowed
// and the recent-file list is not kept.
class ProjectAppServices {
public:
    virtual ~ProjectAppServices() = default;
    // New workspaces are refused until the main window exists.
    virtual bool MainWindowExists() = 0;
    virtual void AddToRecentFileList(const QString& path) = 0;
};
