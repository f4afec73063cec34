// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the Build menu's Check takes and runs with: the test files, the
// settings of their checks, and the jump from a check's line in the console
// to the check in its file.

#include "runs/check_session.h"
#include "runs/checks/check_lines.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace qel {

// The editor's file when it is a test file (".lct"); otherwise the test
// files beside it, or, when it has none, those beside `program` (the
// program Execute would run), in name order.
QStringList testFilesFor(const QString& editorFile, const QString& program);

// The line Check writes when it finds no test file.
QString noTestFilesLine(const QString& editorFile, const QString& program);

// The test files with the compiler's options the settings give each now.
std::vector<CheckSession::TestFile> checkFilesOf(const QStringList& testFiles);

// The checks of the window: the interpreter's limits as stored now, the
// command line's time limit, below normal priority, and the terms of a
// failed check kept for the run explorer.
CheckSettings storedCheckSettings();

// A double-click on a check's line in a console opens its test file at the
// check; `listener` (may be empty) hears of it as well.  Installed once for
// every console.
void installCheckLineJumps();
void setCheckLineListener(std::function<void(const CheckPlace&)> listener);

}  // namespace qel
