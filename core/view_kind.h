// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three views of a workspace window.  Each view tells its workspace when
// it becomes active, and the window routes the edit commands to the active one.

namespace qel {

enum class ViewKind { None = 0, Tree = 1, Editor = 2, Console = 3 };

}  // namespace qel
