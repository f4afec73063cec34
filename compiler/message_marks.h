// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the messages of a check show in the file that was checked, as an
// editor marks them: a message about the file itself at its own position,
// one about a file it includes (directly or through further includes) at the
// include through which that file was read.

#include "compiler/check.h"

#include <string>
#include <string_view>
#include <vector>

namespace vrk {

struct MessageMark {
    Message::Kind kind = Message::Kind::Error;
    int line = 1;    // from 1
    int column = 1;  // from 1, in bytes; at most one past the line's end
    // In bytes, at least 1: the name that starts at the position, or the
    // quoted file name of the include.
    int length = 1;
    // "error: TEXT", "warning: TEXT", or for an included file
    // "in the included file FILE (LINE,COL): error: TEXT".
    std::string text;
    bool inIncludedFile = false;
};

// The marks in `path` (as the check named it), whose text is `text`, in the
// order of the messages.  Messages about files that `path` does not lead to,
// and positions on lines the text does not have, give none.
std::vector<MessageMark> messageMarks(const MemoryCompile& result, const std::string& path, std::string_view text);

}  // namespace vrk
