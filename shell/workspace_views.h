// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three views of a workspace window and how they are joined to the
// workspace document.  The editor and the console widgets talk to small host
// interfaces of their own; the adapters here implement those on the workspace
// document and, the other way round, present the widgets to the document as
// its editor and console views.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CDocument;
class CMDIChildWnd;

struct WorkspaceViews {
    QWidget* tree = nullptr;
    QWidget* editor = nullptr;
    QWidget* console = nullptr;
    // What the window shows in the console's place: the console with the
    // evaluation line under it (the console alone when there is no line).
    QWidget* consolePane = nullptr;
    // Adapters and other helpers that live as long as the window.
    std::vector<std::shared_ptr<void>> keepAlive;
    // The console's preferred height (140 until it has been shown).
    std::function<int()> consolePreferredHeight;
};

// Creates the views for `document` inside `frame`; the widgets have no parent
// yet.  Throws std::bad_alloc or std::runtime_error when a view cannot be made.
WorkspaceViews createWorkspaceViews(CDocument* document, CMDIChildWnd* frame);

// The document for a new workspace window.
CDocument* createWorkspaceDocument();

// Installs what the workspace document needs of the application (the main
// window's existence, the recent-file list).
void installWorkspaceServices(std::function<bool()> mainWindowExists);
