// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The New and Open commands of a workspace: put a file into the workspace's
// editor without adding it to the workspace.

class CProject;
class QWidget;

namespace qel {

// Creates (when missing) and opens a file chosen in "Create and Open File".
void FileNew(CProject& project, QWidget* owner);
// Opens an existing file chosen in "Open File".
void FileOpen(CProject& project, QWidget* owner);

}  // namespace qel
