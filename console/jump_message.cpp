// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/jump_message.h"

#include <climits>

namespace qel {
namespace {

// Reads positions out of compiler messages and sorts console lines by severity. ParseJumpMessage
// tries the GNU form first, unless the message starts with a quote, and then falls back to the
// parenthesised form; both need a line and a column number. GnuPositionAt serves both tasks:
// parsing uses the offset it finds, while MessageKindOf asks only whether there is one.
constexpr std::string_view kDigits = "0123456789";

// Numbers too large for an int stop at INT_MAX rather than wrap.
int DecimalAt(std::string_view text, std::size_t pos) {
    // The wider type has room for one digit more than an int, so the check in the loop comes
    // before any overflow: 2147483648 returns INT_MAX.
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

std::size_t DigitsAt(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return end - pos;
}

// "FILE:LINE:COL: error: " or "...: warning: ": where the ":LINE:COL: "
// begins, at the first place that fits.
std::optional<std::size_t> GnuPositionAt(std::string_view message) {
    // Each colon is tried in turn, so one inside the file name does no harm: in "a:b.lcp:12:5:
    // error: x" the colon at 1 has no digits after it, and the one at 7 is returned.
    for (std::size_t colon = message.find(':'); colon != std::string_view::npos; colon = message.find(':', colon + 1)) {
        const std::size_t line = DigitsAt(message, colon + 1);
        // A colon at 0 would mean an empty file name. The size test has to come before the
        // character behind the digits is read.
        if (colon == 0 || line == 0 || colon + 1 + line >= message.size() || message[colon + 1 + line] != ':')
            continue;
        const std::size_t columnAt = colon + 2 + line;
        const std::size_t column = DigitsAt(message, columnAt);
        const std::string_view rest = column == 0 ? std::string_view() : message.substr(columnAt + column);
        if (rest.starts_with(": error: ") || rest.starts_with(": warning: "))
            return colon;
    }
    return std::nullopt;
}

std::optional<JumpMessage> ParseGnuMessage(std::string_view message) {
    const std::optional<std::size_t> colon = GnuPositionAt(message);
    if (!colon)
        return std::nullopt;
    JumpMessage jump;
    jump.line = DecimalAt(message, *colon + 1);
    // The search passes the line's digits to reach the second colon: in "prog.lcp:12:5: error: x"
    // the first is at 8, the second at 11, and the column is read from 12.
    jump.column = DecimalAt(message, message.find(':', *colon + 1) + 1);
    jump.hasFileName = true;
    jump.fileName = std::string(message.substr(0, *colon));
    return jump;
}

}  // namespace

std::optional<JumpMessage> ParseJumpMessage(std::string_view message) {
    // A quoted file name comes first in the standard form.
    if (!message.starts_with('\''))
        if (std::optional<JumpMessage> gnu = ParseGnuMessage(message))
            return gnu;
    const std::size_t open = message.find('(');
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t lineDigit = message.find_first_of(kDigits, open + 1);
    if (lineDigit == std::string_view::npos)
        return std::nullopt;
    const std::size_t comma = message.find(',', lineDigit + 1);
    if (comma == std::string_view::npos)
        return std::nullopt;
    const std::size_t columnDigit = message.find_first_of(kDigits, comma + 1);
    if (columnDigit == std::string_view::npos)
        return std::nullopt;

    JumpMessage jump;
    jump.line = DecimalAt(message, lineDigit);
    jump.column = DecimalAt(message, columnDigit);
    const std::size_t firstQuote = message.find('\'');
    // Without a first quote npos is passed on, since npos + 1 would wrap to 0 and search from the
    // start again.
    const std::size_t secondQuote =
        firstQuote == std::string_view::npos ? firstQuote : message.find('\'', firstQuote + 1);
    if (secondQuote != std::string_view::npos) {
        jump.hasFileName = true;
        jump.fileName = std::string(message.substr(firstQuote + 1, secondQuote - firstQuote - 1));
    }
    return jump;
}

MessageKind MessageKindOf(std::string_view line) {
    auto has = [line](std::string_view part) { return line.find(part) != std::string_view::npos; };
    const bool gnu = GnuPositionAt(line).has_value();
    if (has("): error:") || (gnu && has(": error: ")) || line.starts_with("Error") || line.starts_with("Can't ") ||
        line.starts_with("vrk: ") || line.ends_with("; nothing written") || line.ends_with("; no check was run") ||
        has("too many errors") || line.starts_with("Evaluation stopped") ||
        line.starts_with("Maximum objects reached") || line.starts_with("Illegal Evaluation") ||
        line.starts_with("FAIL line ") || (line.starts_with("File (") && has("in use or not available")))
        return MessageKind::Error;
    // A GNU position that gets here belongs to a warning: GnuPositionAt accepts just the two
    // endings, and a line containing ": error: " has already returned.
    if (has("): warning:") || gnu || has(" is older than ") || line.starts_with("The last compile of "))
        return MessageKind::Warning;
    return MessageKind::Plain;
}

}  // namespace qel
