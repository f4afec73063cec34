// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_ini.h"

#include "platform/settings_ini_escapes.h"

#include <algorithm>

namespace qel::settings {
namespace {

using ini::appendUnescapedKey;
using ini::fromUtf8;
using ini::Text;
using ini::toUtf8;
using ini::trimmed;
using ini::valueOf;

// One logical line of the file, as the writer's reader splits them: blanks
// before it skipped, ';' comments dropped, quoted and escaped line breaks
// kept inside.  `equals` is the first '=' outside quotes, or npos.
struct Line {
    std::string_view text;
    std::size_t equals = std::string_view::npos;  // offset within text
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

bool nextLine(std::string_view data, std::size_t& position, Line& line) {
    bool inQuotes = false;
    std::size_t equals = std::string_view::npos;
    std::size_t start = position;
    while (start < data.size() && isSpace(data[start]))
        ++start;
    std::size_t i = start;
    while (i < data.size()) {
        char c = data[i];
        if (!isSpecial(c)) {
            ++i;
            continue;
        }
        ++i;
        if (c == '=') {
            if (!inQuotes && equals == std::string_view::npos)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < data.size()) {
                c = data[i++];
                if (i < data.size()) {
                    const char after = data[i];
                    if ((c == '\n' && after == '\r') || (c == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) {  // ';' opening a comment line
            while (i < data.size() && data[i] != '\n' && data[i] != '\r')
                ++i;
            while (i < data.size() && isSpace(data[i]))
                ++i;
            start = i;
        } else if (!inQuotes) {
            --i;
            break;
        }
    }
    position = i;
    line.text = data.substr(start, i - start);
    line.equals = equals == std::string_view::npos ? equals : equals - start;
    return !line.text.empty();
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// The full-key prefix a section header names: empty for [General].
Text sectionPrefix(std::string_view header) {
    std::size_t close = header.find(']');
    std::string_view name = trimmed(header.substr(1, close == std::string_view::npos ? close : close - 1));
    Text prefix;
    if (equalsIgnoringCase(name, "general"))
        return prefix;
    if (equalsIgnoringCase(name, "%general"))
        prefix = fromUtf8(name.substr(1));
    else
        appendUnescapedKey(name, prefix);
    prefix += u'/';
    return prefix;
}

void parseSection(const Text& prefix, std::string_view body, IniValues& values) {
    std::size_t position = 0;
    Line line;
    while (nextLine(body, position, line)) {
        if (line.equals == std::string_view::npos)
            continue;
        Text key = prefix;
        appendUnescapedKey(trimmed(line.text.substr(0, line.equals)), key);
        values[toUtf8(key)] = valueOf(line.text.substr(line.equals + 1));
    }
}

}  // namespace

IniValues parseIni(std::string_view bytes) {
    // Sections of one name are joined and read in the order of their names,
    // later keys replacing earlier ones, as the writer's reader does.  Its
    // headers are looked for after a byte-order mark, but the keys before
    // the first header are read with the mark in front (so that the first
    // key's name drops it, and only it).
    std::map<Text, std::string> sections;
    Text current;
    std::size_t currentStart = 0;
    std::size_t position = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    Line line;
    auto flush = [&](std::size_t end) {
        std::string& body = sections[current];
        if (!body.empty())
            body += '\n';
        body.append(bytes.substr(currentStart, end - currentStart));
    };
    while (nextLine(bytes, position, line)) {
        if (line.text.front() != '[')
            continue;
        flush(static_cast<std::size_t>(line.text.data() - bytes.data()));
        current = sectionPrefix(line.text);
        currentStart = position;
    }
    flush(bytes.size());
    IniValues values;
    for (const auto& [prefix, body] : sections)
        parseSection(prefix, body, values);
    return values;
}

std::string keyPath(std::string_view section, std::string_view name) {
    std::string whole(section);
    for (char& c : whole)
        if (c == '\\')
            c = '/';
    whole += '/';
    whole += name;
    std::string path;
    std::size_t start = 0;
    while (start <= whole.size()) {
        const std::size_t end = std::min(whole.find('/', start), whole.size());
        if (end > start) {
            if (!path.empty())
                path += '/';
            path.append(whole, start, end - start);
        }
        start = end + 1;
    }
    // The writer keeps keys as Unicode: bytes that are no UTF-8 are named as
    // it names them, so that a write and a read of one key agree.
    return toUtf8(fromUtf8(path));
}

}  // namespace qel::settings
