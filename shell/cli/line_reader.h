// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines a prompt reads: from a terminal with line editing and a history
// kept in a file (GNU Readline), or, when standard input is no terminal, one
// line after the other with no prompt and no echo, each at most as long as
// a program may be (a longer one ends the input).  At a terminal Ctrl+C
// drops the line being typed and offers the prompt again; Ctrl+D on an
// empty line ends the input.

#include <memory>
#include <optional>
#include <string>

namespace qel {

class LineReader {
public:
    virtual ~LineReader() = default;
    // The next line without its line end; nothing at the end of the input.
    virtual std::optional<std::string> next(const std::string& prompt) = 0;
    virtual bool interactive() const = 0;
    // Why the input ended before its end (a line too long, a failed read);
    // empty when it simply ended.
    virtual std::string problem() const { return {}; }

    // For standard input; `historyFile` is read at the start and every line
    // typed is added to it (at a terminal only; its folder is made when
    // missing).
    static std::unique_ptr<LineReader> forStandardInput(const std::string& historyFile);
};

// Where the history is kept: $XDG_STATE_HOME/qelwright/history, by default
// under ~/.local/state.
std::string defaultHistoryFile();

}  // namespace qel
