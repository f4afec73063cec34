// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/message_marks.h"

#include "compiler/source_lines.h"

#include <algorithm>
#include <optional>

namespace vrk {
namespace {

bool isNameByte(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The include in `path` through which `file` was read, directly or through
// further includes.
std::optional<IncludeLink> includeLeadingTo(const MemoryCompile& result, const std::string& file,
                                            const std::string& path) {
    // Walks from the file back towards `path`. If main includes b and b includes c, a message in c
    // goes from c to b, then returns main's include of b.
    std::string target = file;
    // Bounds the walk by the number of includes, so links that form a circle end in nullopt
    // instead of looping.
    for (std::size_t guard = 0; guard <= result.includes.size(); ++guard) {
        const auto link = std::find_if(result.includes.begin(), result.includes.end(),
                                       [&](const IncludeLink& l) { return l.target == target; });
        if (link == result.includes.end())
            return std::nullopt;
        if (link->file == path)
            return *link;
        target = link->file;
    }
    return std::nullopt;
}

std::string kindText(Message::Kind kind) { return kind == Message::Kind::Error ? "error: " : "warning: "; }

}  // namespace

std::vector<MessageMark> messageMarks(const MemoryCompile& result, const std::string& path, std::string_view text) {
    std::vector<MessageMark> marks;
    for (const Message& message : result.messages) {
        MessageMark mark;
        mark.kind = message.kind;
        mark.inIncludedFile = message.file != path;
        SourcePos pos = message.pos;
        mark.text = kindText(message.kind) + message.text;
        if (mark.inIncludedFile) {
            const std::optional<IncludeLink> include = includeLeadingTo(result, message.file, path);
            if (!include)
                continue;
            pos = include->namePos;
            // The text keeps the message's own line and column, while `pos` now points at the
            // include; the mark is placed by `pos`.
            mark.text = "in the included file " + message.file + " (" + std::to_string(message.pos.line) + "," +
                        std::to_string(message.pos.column) + "): " + mark.text;
        }
        const std::optional<std::string_view> line = lineOf(text, pos.line);
        if (!line)
            continue;
        // Turns a column from 1 into an offset from 0, held within the line: column 0 gives 0, and
        // a column past the end gives the line's size.
        const std::size_t start = std::min<std::size_t>(std::max(pos.column, 1) - 1, line->size());
        std::size_t end = start;
        if (mark.inIncludedFile) {
            // The search starts behind the opening quote. For include "a.lcl" in column 9, start
            // is 8, the closing quote is at 14 and end is 15, so the mark covers 7 bytes.
            const std::size_t quote = line->find('"', start + 1);
            end = quote == std::string_view::npos ? start : quote + 1;
        } else {
            while (end < line->size() && isNameByte((*line)[end]))
                ++end;
        }
        mark.line = pos.line;
        mark.column = static_cast<int>(start) + 1;
        // Where no name starts at the position, or no closing quote is found, end equals start,
        // and the mark is widened to one byte.
        mark.length = std::max(1, static_cast<int>(end - start));
        marks.push_back(std::move(mark));
    }
    return marks;
}

}  // namespace vrk
