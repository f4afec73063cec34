// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window program's start: a file it is started for goes to the window
// that is open already on the same display when there is one; otherwise the
// environment starts with the program's arguments.

#include "shell/window_handover.h"

#include <QString>
#include <memory>

class CQelApp;

// Starts the windowed environment with the program's arguments and returns the
// process exit code.
int runGui(int argc, char** argv);

// Listens on `socketPath` for the files that later starts of the window hand
// over; they open in `app`'s window as dropped files do and bring it to the
// front.  nullptr when another window listens there (and not `takeOver`) or
// the socket cannot be made.
std::unique_ptr<qel::HandOverListener> listenForHandedFiles(CQelApp& app, const QString& socketPath, bool takeOver);
