// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/jump_message.h"

#include <climits>

namespace qel {
namespace {

constexpr std::string_view kDigits = "0123456789";

// Numbers too large for an int stop at INT_MAX rather than wrap.
int DecimalAt(std::string_view text, std::size_t pos) {
    long long value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

}  // namespace

std::optional<JumpMessage> ParseJumpMessage(std::string_view message) {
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
    if (has("): error:") || line.starts_with("Error") || line.starts_with("Can't ") || line.starts_with("vrk: ") ||
        line.ends_with("; nothing written") || has("too many errors") || line.starts_with("Evaluation stopped") ||
        line.starts_with("Maximum objects reached") || line.starts_with("Illegal Evaluation") ||
        (line.starts_with("File (") && has("in use or not available")))
        return MessageKind::Error;
    if (has("): warning:") || has(" is older than ") || line.starts_with("The last compile of "))
        return MessageKind::Warning;
    return MessageKind::Plain;
}

}  // namespace qel
