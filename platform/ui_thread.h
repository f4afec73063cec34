// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Carrying work from a worker thread to the user-interface thread.

#include <functional>

namespace qel {

// Runs `task` on the user-interface thread: at once when called there,
// otherwise queued.  Dropped when no application object exists.
void onUiThread(std::function<void()> task);

}  // namespace qel
