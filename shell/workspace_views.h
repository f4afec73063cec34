// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three views of a workspace window and how they are joined to the
// workspace document.  The editor and the console widgets talk to small host
// interfaces of their own; the links here implement those on the workspace
// document and register the widgets with the document as its editor, tree
// and console.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CInputWindow;
class CIoView;
class CProject;
class CProjectView;
class ProjectEditorView;

struct WorkspaceViews {
    CProjectView* tree = nullptr;
    CInputWindow* editor = nullptr;
    CIoView* console = nullptr;
    // What the window shows in the console's place: the console with the
    // evaluation line under it (the console alone when there is no line).
    QWidget* consolePane = nullptr;
    // The editor as the document knows it (nullptr without a document).
    ProjectEditorView* editorLink = nullptr;
    // The links to the document, which live as long as the window.
    std::vector<std::shared_ptr<void>> links;
};

// Creates the views for `project`; the widgets have no parent yet.  Throws
// std::bad_alloc or std::runtime_error when a view cannot be made.
WorkspaceViews createWorkspaceViews(CProject* project);

// The document for a new workspace window.
CProject* createWorkspaceDocument();

// Installs what the workspace document needs of the application (the main
// window's existence, the recent-file list).
void installWorkspaceServices(std::function<bool()> mainWindowExists);
