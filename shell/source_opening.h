// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A lambda program or library that the desktop hands to the window (opened
// from a file manager, or dropped on the main window) is shown in the
// workspace that lists it when one is open, else in a new untitled workspace
// that lists it.

class CMainFrame;
class QString;

// Whether `path` names a lambda program (.lcp) or library (.lcl), as the
// desktop's file types tell them, rather than a workspace.
bool isSourceFile(const QString& path);

// Shows the source in its workspace; false when no workspace could be made
// for it.
bool openSourceFile(CMainFrame& frame, const QString& path);
