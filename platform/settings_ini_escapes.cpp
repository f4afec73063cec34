// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_ini_escapes.h"

#include "core/utf8.h"
#include "platform/settings_ini_utf8.h"

#include <algorithm>
#include <cstdint>

namespace qel::settings::ini {

std::string toUtf8(const Text& text) { return utf8::fromUtf16(text, U'?'); }

namespace {

// The -1 for a character that is no hex digit is what ends or rejects a number in the callers.
int hexValue(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts more characters than ValueParser::skipBlanks, which knows only space and tab. UTF-8
// bytes above 0x7F match none of these, whether char is signed or not.
bool isBlank(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

namespace {

// The code unit of an escape's digits, read as the writer's reader reads
// them: a NUL ends them, and blanks around them, a '+' and a "0x" are let
// pass.
std::optional<char16_t> hexUnit(std::u16string_view digits) {
    digits = digits.substr(0, digits.find(u'\0'));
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

}  // namespace

// A key or section name: '\' is '/', %XX and %UXXXX are code units.
void appendUnescapedKey(std::string_view bytes, Text& out) {
    // Output is never scanned again, so "%5C" gives a real backslash while a raw one becomes '/'.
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
        // The length check comes first, so an escape cut short by the end of the name counts as
        // invalid.
        const std::optional<char16_t> code = first + digits <= decoded.size()
                                                 ? hexUnit(std::u16string_view(decoded).substr(first, digits))
                                                 : std::nullopt;
        const bool ok = code.has_value();
        if (!ok) {
            // Only the '%' is consumed, and what follows is read afresh: "%%41" becomes "%A". A
            // failed %U escape is not retried as a two-digit one.
            out += u'%';
            ++i;
            continue;
        }
        out += *code;
        i = first + digits;
    }
}

namespace {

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
                m_decoder.append(m_bytes.substr(m_i, end - m_i), out);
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
        // Needs at least one byte left, which parse checks before the call.
        const char c = m_bytes[m_i++];
        for (const auto& code : kCodes)
            if (c == code[0]) {
                out += static_cast<char16_t>(code[1]);
                return;
            }
        if (c == 'x') {
            // Without a hex digit after it, \x adds nothing.
            if (m_i < m_bytes.size() && hexValue(static_cast<unsigned char>(m_bytes[m_i])) >= 0)
                out += number(16);
        } else if (c >= '0' && c <= '7') {
            // Steps back because the character just read is the first digit of the number.
            --m_i;
            out += number(8);
        } else if (c == '\n' || c == '\r') {
            // An escaped line break joins two lines. CR LF or LF CR counts as one break, while a
            // second equal character stays in the text.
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
            // There is no limit on digits, and only the low 16 bits survive: \x12345 gives 0x2345.
            // In octal, \18 gives 1 and leaves the '8' as plain text.
            value = static_cast<char16_t>(value * base + digit);
            ++m_i;
        }
        return value;
    }

    std::string_view m_bytes;
    ValueDecoder m_decoder;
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
    // In "@Rect(1 2 3 4)" three blanks and the closing parenthesis make four, one end for each
    // argument.
    const auto ends = std::count_if(text.begin() + std::ptrdiff_t(opening.size()), text.end(),
                                    [](char16_t c) { return c == u' ' || c == u')'; });
    return static_cast<std::size_t>(ends) == arguments;
}

}  // namespace

// A value's text as the store reads it; nullopt for kinds it never writes.
std::optional<std::string> valueOf(std::string_view bytes) {
    Text text;
    if (!ValueParser(bytes).parse(text))
        return std::nullopt;
    // Escapes are already decoded here, so an '@' written as \x40 is treated the same.
    if (!text.empty() && text.front() == u'@') {
        if (text.back() == u')') {
            // Cuts the 8 characters of the opening and the final parenthesis: "@String(ab)" has 11
            // characters and yields "ab".
            if (startsWith(text, u"@String("))
                return toUtf8(text.substr(8, text.size() - 9));
            if (startsWith(text, u"@ByteArray(") || startsWith(text, u"@Variant(") || startsWith(text, u"@DateTime(") ||
                text == u"@Invalid()" || isGeometry(text, u"@Rect(", 4) || isGeometry(text, u"@Size(", 2) ||
                isGeometry(text, u"@Point(", 2))
                return std::nullopt;
        }
        // One '@' of a doubled pair goes, so "@@home" reads as "@home". Other texts with a leading
        // '@' that matched nothing above are returned unchanged.
        if (startsWith(text, u"@@"))
            text.erase(0, 1);
    }
    return toUtf8(text);
}

}  // namespace qel::settings::ini
