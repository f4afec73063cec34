// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard output for the results of a command.  A write that fails (a full
// disk, a file size limit, a reader that has gone) does not end the command:
// later writes are left out, the first failure's reason is kept, and the
// command's status tells that its results were lost.

#include <string_view>

namespace qel {

// Writes and flushes `text`; nothing once a write has failed.
void writeStandardOutput(std::string_view text);

// The errno of the first failed write; 0: none.
int standardOutputError();

// `status`, or `failedStatus` in place of a success (0) whose results could
// not be written; the failure is named on standard error.  A reader that
// has gone (qel ... | head) is no failure.
int statusAfterStandardOutput(int status, int failedStatus);

}  // namespace qel
