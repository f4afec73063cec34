#include "platform/settings_ini.h"

#include <algorithm>
#include <cstdint>

namespace qel::settings {
namespace {

// The writer works in UTF-16 and so does this reader, so that escapes of
// single code units and sections ordered by code unit behave alike.
using Text = std::u16string;

constexpr char16_t kReplacement = 0xFFFD;

// Decodes UTF-8; every byte that starts no valid sequence becomes U+FFFD.
void appendUtf8(std::string_view bytes, Text& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        const std::uint32_t least = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        if (valid && (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)))
            valid = false;
        if (!valid) {
            out += kReplacement;
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += static_cast<std::size_t>(length);
    }
}

Text fromUtf8(std::string_view bytes) {
    Text text;
    appendUtf8(bytes, text);
    return text;
}

void appendCode(std::uint32_t code, std::string& out) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Encodes UTF-16 as UTF-8; a surrogate without its partner becomes '?'.
std::string toUtf8(const Text& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            appendCode(0x10000 + ((std::uint32_t(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00), out);
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            out += '?';
        } else {
            appendCode(unit, out);
        }
    }
    return out;
}

int hexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The code unit of an escape's digits, read as the writer's reader reads
// them: blanks around them, a '+' and a "0x" are let pass.
std::optional<char16_t> hexUnit(std::u16string_view digits) {
    while (!digits.empty() && isBlank(digits.front()))
        digits.remove_prefix(1);
    while (!digits.empty() && isBlank(digits.back()))
        digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == u'+')
        digits.remove_prefix(1);
    if (digits.size() > 2 && digits[0] == u'0' && (digits[1] == u'x' || digits[1] == u'X'))
        digits.remove_prefix(2);
    if (digits.empty())
        return std::nullopt;
    std::uint32_t code = 0;
    for (const char16_t c : digits) {
        const int digit = hexValue(c);
        if (digit < 0)
            return std::nullopt;
        code = code * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<char16_t>(code);
}

// A key or section name: '\' is '/', %XX and %UXXXX are code units.
void appendUnescapedKey(std::string_view bytes, Text& out) {
    const Text decoded = fromUtf8(bytes);
    std::size_t i = 0;
    while (i < decoded.size()) {
        const char16_t c = decoded[i];
        if (c == '\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c != '%' || i + 1 == decoded.size()) {
            out += c;
            ++i;
            continue;
        }
        const bool wide = decoded[i + 1] == 'U';
        const std::size_t first = i + (wide ? 2 : 1);
        const std::size_t digits = wide ? 4 : 2;
        const std::optional<char16_t> code = first + digits <= decoded.size()
                                                 ? hexUnit(std::u16string_view(decoded).substr(first, digits))
                                                 : std::nullopt;
        const bool ok = code.has_value();
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += *code;
        i = first + digits;
    }
}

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

// A value's text: quotes group, C escapes (\a \b \f \n \r \t \v \" \? \' \\,
// \xHH..., octal), unquoted blanks at the ends dropped, and an unquoted comma
// making a list.
class ValueParser {
public:
    explicit ValueParser(std::string_view bytes) : m_bytes(bytes) {}

    // False when the value is a list.
    bool parse(Text& out) {
        skipBlanks();
        std::size_t chopLimit = out.size();
        while (m_i < m_bytes.size()) {
            const char c = m_bytes[m_i];
            if (c == '\\') {
                ++m_i;
                if (m_i >= m_bytes.size())
                    return !m_isList;
                escape(out);
                chopLimit = out.size();
            } else if (c == '"') {
                ++m_i;
                m_quoted = true;
                m_inQuotes = !m_inQuotes;
                if (!m_inQuotes) {
                    skipBlanks();
                    chopLimit = out.size();
                }
            } else if (c == ',' && !m_inQuotes) {
                m_isList = true;
                ++m_i;
                out.clear();
                m_quoted = false;
                skipBlanks();
                chopLimit = 0;
            } else {
                std::size_t end = m_i + 1;
                while (end < m_bytes.size() && m_bytes[end] != '\\' && m_bytes[end] != '"' && m_bytes[end] != ',')
                    ++end;
                appendUtf8(m_bytes.substr(m_i, end - m_i), out);
                m_i = end;
            }
        }
        if (!m_quoted)
            chopTrailingBlanks(out, chopLimit);
        return !m_isList;
    }

private:
    void skipBlanks() {
        while (m_i < m_bytes.size() && (m_bytes[m_i] == ' ' || m_bytes[m_i] == '\t'))
            ++m_i;
    }

    static void chopTrailingBlanks(Text& text, std::size_t limit) {
        while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t'))
            text.pop_back();
    }

    // After a backslash.
    void escape(Text& out) {
        static constexpr char kCodes[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                             {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                             {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
        const char c = m_bytes[m_i++];
        for (const auto& code : kCodes)
            if (c == code[0]) {
                out += static_cast<char16_t>(code[1]);
                return;
            }
        if (c == 'x') {
            if (m_i < m_bytes.size() && hexValue(static_cast<unsigned char>(m_bytes[m_i])) >= 0)
                out += number(16);
        } else if (c >= '0' && c <= '7') {
            --m_i;
            out += number(8);
        } else if (c == '\n' || c == '\r') {
            if (m_i < m_bytes.size() && (m_bytes[m_i] == '\n' || m_bytes[m_i] == '\r') && m_bytes[m_i] != c)
                ++m_i;
        }
        // Any other escaped character is dropped.
    }

    // The digits of a numeric escape, kept to 16 bits as a code unit.
    char16_t number(int base) {
        char16_t value = 0;
        while (m_i < m_bytes.size()) {
            const int digit = hexValue(static_cast<unsigned char>(m_bytes[m_i]));
            if (digit < 0 || digit >= base)
                break;
            value = static_cast<char16_t>(value * base + digit);
            ++m_i;
        }
        return value;
    }

    std::string_view m_bytes;
    std::size_t m_i = 0;
    bool m_inQuotes = false;
    bool m_quoted = false;
    bool m_isList = false;
};

bool startsWith(const Text& text, std::u16string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// "@Rect(x y w h)" and the like with their number of arguments (blanks and
// parentheses end one); with another number they are plain text.
bool isGeometry(const Text& text, std::u16string_view opening, std::size_t arguments) {
    if (!startsWith(text, opening))
        return false;
    const auto ends = std::count_if(text.begin() + std::ptrdiff_t(opening.size()), text.end(),
                                    [](char16_t c) { return c == u' ' || c == u')'; });
    return static_cast<std::size_t>(ends) == arguments;
}

// A value's text as the store reads it; nullopt for kinds it never writes.
std::optional<std::string> valueOf(std::string_view bytes) {
    Text text;
    if (!ValueParser(bytes).parse(text))
        return std::nullopt;
    if (!text.empty() && text.front() == u'@') {
        if (text.back() == u')') {
            if (startsWith(text, u"@String("))
                return toUtf8(text.substr(8, text.size() - 9));
            if (startsWith(text, u"@ByteArray(") || startsWith(text, u"@Variant(") || startsWith(text, u"@DateTime(") ||
                text == u"@Invalid()" || isGeometry(text, u"@Rect(", 4) || isGeometry(text, u"@Size(", 2) ||
                isGeometry(text, u"@Point(", 2))
                return std::nullopt;
        }
        if (startsWith(text, u"@@"))
            text.erase(0, 1);
    }
    return toUtf8(text);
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
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Sections of one name are joined and read in the order of their names,
    // later keys replacing earlier ones, as the writer's reader does.
    std::map<Text, std::string> sections;
    Text current;
    std::size_t currentStart = 0;
    std::size_t position = 0;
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
