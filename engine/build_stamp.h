// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build stamp shown in the banner and the about box, and the handler that
// ends the program when an exception escapes.

#include <functional>
#include <string>
#include <string_view>

namespace qel {

// The modification time of the running executable in local time, formatted
// "%y%m%d%H%M"; "0.1b" when the file's status cannot be read.
std::string buildStamp();

// The stamp of the file at `path`, with the same fallback.
std::string buildStampOf(const std::string& path);

// The program path carried by a process command line: the whole line, or,
// when it holds a double quote, the text from its second character up to the
// last double quote.
std::string buildStampPath(std::string_view commandLine);

// Installs the handler for exceptions that nothing catches.  It writes
// "term_func was called by terminate." and a line break to standard output,
// shows the same text through the box callback (when one is set) and ends the
// process with exit code -1.
void installTerminateHandler();
void setTerminateBox(std::function<void(const std::string&)> showBox);
[[noreturn]] void terminateHandler();

}  // namespace qel
