// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The position a compiler message names, as in
//   'prog.lcp' (12,5): unknown name
// The line is the first number after the first "(", the column the first
// number after the "," that follows; the file is the text between the first
// two single quotes.  A message in the GNU form,
//   prog.lcp:12:5: error: unknown name
// (or warning:) names the file before the line and column.

#include <optional>
#include <string>
#include <string_view>

namespace qel {

struct JumpMessage {
    int line = 0;
    int column = 0;
    bool hasFileName = false;  // false without two single quotes
    std::string fileName;      // may be empty ('')
};

// Nothing when the message names no position.
std::optional<JumpMessage> ParseJumpMessage(std::string_view message);

// How the console colours a line: compiler errors (in either form), the environment's own
// failure messages and failed checks stand out from the rest, compiler warnings less so.
enum class MessageKind { Plain, Warning, Error };
MessageKind MessageKindOf(std::string_view line);

}  // namespace qel
