// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's services as worker threads reach them: the wait cursor
// and the run indicator.  Each call is carried to the user-interface thread
// and done there if the application and its indicator still exist, so a
// worker never touches a bar or window that the user-interface thread may be
// destroying.

#include <functional>

namespace qel::app {

// 1 begins one level of wait cursor, -1 ends one.
void waitCursor(int code);
void runIndicatorStart();
void runIndicatorStop();
void runIndicatorPause();
// Puts the indicator at rest, on the user-interface thread, if `nothingRuns`
// still holds there.
void runIndicatorRestIf(std::function<bool()> nothingRuns);

}  // namespace qel::app
