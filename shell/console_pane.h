// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lower right pane of a workspace window: the console with the
// evaluation line under it, joined to the workspace's editor (whose file
// gives the definitions), its Build commands (which run the term) and its
// settings section (which keeps the line's history).

#include <QWidget>

class CInputWindow;
class CIoView;
class CProject;

// `editor` may be null.  Without the Build commands the pane holds the
// console alone.
QWidget* createConsolePane(CIoView* console, CProject* project, CInputWindow* editor);
