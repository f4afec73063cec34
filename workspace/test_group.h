// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Tests" category of a workspace, which holds its test files.  Every
// workspace with a root shows one, last in the list; a workspace file from
// before test files, or one without any, has none stored: the category is
// added when such a file is read and left out again when it is written while
// it holds no file, so that those workspaces keep their exact bytes.

#include "workspace/project_file.h"

#include <cstddef>

namespace qel::workspace {

// Appends an empty "Tests" category when the list has a root and no such
// category yet.
void addTestGroup(CProjectFileList& list);

// True for a "Tests" category that no test file follows: it is not written.
bool isUnstoredTestGroup(const CProjectFileList& list, std::size_t index);

}  // namespace qel::workspace
