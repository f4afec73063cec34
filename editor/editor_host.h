// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the editor needs from its workspace and the main window.  The workspace
// document provides it (directly or through an adapter); tests provide a fake.
// Every call happens on the user-interface thread.

#include "compiler/compiler.h"
#include "compiler/options.h"
#include "core/view_kind.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

class QPrinter;

namespace qel {

class RunConsole;

class EditorHost {
public:
    virtual ~EditorHost() = default;

    // The workspace's console, or nullptr when it has none; the editor's
    // messages are whole lines ending in "\n".
    virtual RunConsole* GetEditorConsole() = 0;

    // The editor became the active view (ViewKind::Editor).
    virtual void OnViewActivated(ViewKind view) = 0;
    // Suffix of the workspace window's title: " - PATH", or "" without a file.
    virtual void SetCaption(const QString& suffix) = 0;
    // Key of the workspace under "Settings\\Projects\\" in the settings store.
    virtual QString GetWorkspaceKey() const = 0;
    // The workspace file's path; empty while the workspace is unsaved.
    virtual QString GetDocumentPath() const = 0;
    // Path of the entry selected in the workspace tree; nullopt without one.
    virtual std::optional<QString> GetSelectedEntryPath() const = 0;
    // The definitions of the shown file for its tree item, in order;
    // nullopt removes all of that item's definition items.
    virtual void UpdateDefinitions(const std::optional<QStringList>& names) = 0;

    // Status bar: the message pane, and the "Line & Col" pane, which is
    // cleared (no border, no width) when the text is " ".
    virtual void SetMessagePaneText(const QString& text) = 0;
    virtual void SetLineColumnPaneText(const QString& text) = 0;

    // Makes the editor the active pane of its frame's splitter.
    virtual void ActivateEditorPane() = 0;

    // The options a compile of `path` would use now, and the standard
    // library it would read: what the editor's language help reads sources
    // with.  By default vrk's own defaults.
    virtual vrk::Options CompilerOptions(const QString& path) const {
        vrk::Options options;
        options.source = path.toStdString();
        return options;
    }
    virtual std::vector<std::filesystem::path> StandardLibraryDirs() const { return vrk::standardLibraryDirs(); }
    // Shows another file in the editor, as opening it from the workspace
    // does (go to definition); the editor has saved its own text first.
    // Returns false when the editor is to load it itself.
    virtual bool ShowFile(const QString& path) {
        (void)path;
        return false;
    }

    // What the application shares with every editor.  By default the editor
    // keeps its own: a box for the system's error, Qt's busy cursor, a
    // printer of its own and the preview's own page count.
    // Shows the text of the calling thread's last system error (errno).
    virtual void ShowLastError();
    // 1 begins a wait cursor, -1 ends it.
    virtual void DoWaitCursor(int code);
    // The printer that Print Setup changes; nullptr: the editor's own.
    virtual QPrinter* Printer() { return nullptr; }
    // Pages the print preview shows side by side (0: its own choice).
    virtual int PreviewPages() const { return 0; }
    virtual void SetPreviewPages(int pages) { (void)pages; }
};

}  // namespace qel
