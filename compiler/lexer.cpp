// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/lexer.h"

#include <algorithm>
#include <cstdio>

namespace vrk {
namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

// The Greek small letter lambda in UTF-8, a third way to write a lambda.
constexpr std::string_view kGreekLambda = "\xCE\xBB";
// The byte order mark some editors put at the start of a UTF-8 file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Characters that can start a token or comment (the Greek lambda aside); a
// run of anything else is one "unexpected character" error.
bool startsToken(char c) {
    // Digits are left out on purpose: lexUnexpected tests for them separately, so that a number
    // after stray characters gets its own error.
    return isLetter(c) || c == '_' || c == '~' || c == '\\' || c == '.' || c == '(' || c == ')' || c == '=' ||
           c == ';' || c == '"' || c == '\'' || c == '/' || isBlank(c) || isLineEnd(c);
}

// One UTF-8 character at the start of `text`: its code point and its length
// in bytes, or a length of 0 when the bytes are no well-formed character.
struct Utf8Char {
    char32_t code = 0;
    std::size_t length = 0;
};

// Reads byte 0 at once, so `text` must not be empty; both callers pass text that starts at an
// unread byte. ASCII takes the early return.
Utf8Char utf8At(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80)
        return {first, 1};
    std::size_t length = first >= 0xF0 && first <= 0xF4 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 && first < 0xE0 ? 2 : 0;
    if (length == 0 || text.size() < length)
        return {};
    // Keeps the payload bits of the first byte, then each later byte adds six. For 'é', the bytes
    // C3 A9, the mask is 0x7F >> 2 = 0x1F, which leaves 3; (3 << 6) | 0x29 gives 0xE9.
    char32_t code = first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {};
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are no characters.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // `least` is indexed by length and holds the smallest code that needs that many bytes. E0 80
    // 80 decodes to 0, below least[3] = 0x800, and is refused; ED A0 80 decodes to 0xD800, a
    // surrogate, and is refused too.
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return {};
    return {code, length};
}

// How a message names what it did not expect at the start of `text`: the
// character 'é' (U+00E9), the character '#', the character U+0007, or the
// byte when the text is not UTF-8 there.
std::string unexpectedAt(std::string_view text) {
    const Utf8Char c = utf8At(text);
    char code[32];
    if (c.length == 0) {
        std::snprintf(code, sizeof code, "byte 0x%02X", static_cast<unsigned char>(text[0]));
        return std::string(code) + " (not a UTF-8 character)";
    }
    if (c.code >= 0x21 && c.code < 0x7F)
        return std::string("character '") + text[0] + "'";
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.code));
    if (c.code < 0x20 || (c.code >= 0x7F && c.code < 0xA0))
        return std::string("character ") + code;  // a control character: nothing to show
    return "character '" + std::string(text.substr(0, c.length)) + "' (" + code + ")";
}

}  // namespace

// Lexes on demand behind TokenStream. It keeps a view of the source and a reference to the file
// name, not copies. Between calls m_i stands just past the last token, and m_line and m_lineStart
// describe the line that holds m_i; whatever moves m_i over a line end must go through newLine, or
// later positions come out wrong.
class TokenStream::Lexer {
public:
    Lexer(std::string_view source, const std::string& file, Diagnostics& diagnostics)
        : m_src(source), m_file(file), m_diag(diagnostics) {
        // Columns count from after the mark, as an editor shows the line.
        if (m_src.starts_with(kByteOrderMark))
            m_i = m_lineStart = kByteOrderMark.size();
    }

    // Each call lexes exactly one token; after the last, End for good.
    Token next() {
        m_one.clear();
        // At the end the End token has empty text and the position just past the last byte.
        // Nothing moves after that, so further calls give the same token.
        if (!skipSpaceAndComments())
            return {Tok::End, {}, here()};
        lexOne(m_one);
        return m_one.back();
    }

private:
    // Columns count bytes from 1: with m_lineStart at 10 and m_i at 14 the column is 5. A
    // character of two bytes moves the column by two.
    SourcePos here() const { return {m_line, static_cast<int>(m_i - m_lineStart) + 1}; }
    // Past the end this gives '\0', so a look ahead for "//" or CR LF needs no bounds check of its
    // own.
    char peek(std::size_t ahead = 0) const { return m_i + ahead < m_src.size() ? m_src[m_i + ahead] : '\0'; }
    bool atEnd() const { return m_i >= m_src.size(); }
    bool atGreekLambda() const { return m_src.substr(m_i).starts_with(kGreekLambda); }

    // Expects m_i at a line end. CR LF is stepped over as a pair and counted once; without the
    // first test it would count as two lines.
    void newLine() {
        if (m_src[m_i] == '\r' && peek(1) == '\n')
            ++m_i;
        ++m_i;
        ++m_line;
        m_lineStart = m_i;
    }

    // Stops in front of the line end, which the loop in skipSpaceAndComments then hands to newLine
    // to be counted.
    void skipToLineEnd() {
        while (!atEnd() && !isLineEnd(m_src[m_i]))
            ++m_i;
    }

    // Returns false at the end of the text.
    bool skipSpaceAndComments() {
        while (!atEnd()) {
            char c = m_src[m_i];
            if (isBlank(c)) {
                ++m_i;
            } else if (isLineEnd(c)) {
                newLine();
            } else if (c == '/' && peek(1) == '/') {
                skipToLineEnd();
            } else if (c == '\'') {
                ++m_i;
                while (!atEnd() && !isLineEnd(m_src[m_i]) && m_src[m_i] != '\'')
                    ++m_i;
                // Only a closing apostrophe is consumed here. When the comment was ended by the
                // line instead, the line end stays for the next round, which counts it.
                if (!atEnd() && m_src[m_i] == '\'')
                    ++m_i;
            } else {
                return true;
            }
        }
        return false;
    }

    // The text and position are taken before m_i moves, so callers must not advance over the token
    // themselves.
    void push(std::vector<Token>& tokens, Tok kind, std::size_t length) {
        tokens.push_back({kind, m_src.substr(m_i, length), here()});
        m_i += length;
    }

    // Must not be called at the end of the text. Every branch appends one token and moves at least
    // one byte on, which next() relies on for its back() and which keeps the stream from standing
    // still.
    void lexOne(std::vector<Token>& tokens) {
        // Tested before the switch because this lambda is two bytes long and the switch sees just
        // one.
        if (atGreekLambda())
            return push(tokens, Tok::Lambda, kGreekLambda.size());
        char c = m_src[m_i];
        switch (c) {
        case '~':
        case '\\': push(tokens, Tok::Lambda, 1); return;
        case '.': push(tokens, Tok::Dot, 1); return;
        case '(': push(tokens, Tok::LParen, 1); return;
        case ')': push(tokens, Tok::RParen, 1); return;
        case '=': push(tokens, Tok::Equals, 1); return;
        case ';': push(tokens, Tok::Semicolon, 1); return;
        case '"': lexString(tokens); return;
        case '_': lexDefName(tokens); return;
        default: break;
        }
        if (isLetter(c)) {
            lexWord(tokens);
        } else {
            lexUnexpected(tokens);
        }
    }

    std::size_t nameLength() const {
        std::size_t n = 0;
        while (m_i + n < m_src.size() && isNameChar(m_src[m_i + n]))
            ++n;
        return n;
    }

    // The whole run of name characters is taken first and compared afterwards, so "defined" is a
    // variable and not the keyword followed by "d". Keywords match in lower case only. Because the
    // run includes '_', "a_b" gives one error rather than a variable "a" and a definition name
    // "_b".
    void lexWord(std::vector<Token>& tokens) {
        std::size_t n = nameLength();
        std::string_view word = m_src.substr(m_i, n);
        Tok kind = Tok::Variable;
        if (word == "define")
            kind = Tok::KwDefine;
        else if (word == "include")
            kind = Tok::KwInclude;
        else if (word == "program")
            kind = Tok::KwProgram;
        else if (word.find('_') != std::string_view::npos) {
            m_diag.error(m_file, here(),
                         "'_' is not allowed in the variable name " + std::string(word) +
                             " (only definition names, which begin with '_', may contain it)");
            kind = Tok::Invalid;
        } else if (n > kMaxVariableName) {
            // Shows the first 20 characters only, so a name of thousands of letters does not flood
            // the message. A name of 240 characters still passes; 241 is refused.
            m_diag.error(m_file, here(),
                         "variable name " + std::string(word.substr(0, 20)) + "... is " + std::to_string(n) +
                             " characters long; at most " + std::to_string(kMaxVariableName) + " are allowed");
            kind = Tok::Invalid;
        }
        // Reached after an error as well: the whole word is consumed as Invalid, so lexing goes on
        // behind it.
        push(tokens, kind, n);
    }

    void lexDefName(std::vector<Token>& tokens) {
        std::size_t n = nameLength();
        // The count includes the '_' itself, so 1 means that nothing follows it.
        if (n == 1) {
            m_diag.error(m_file, here(), "a definition name needs letters or digits after '_'");
            push(tokens, Tok::Invalid, n);
            return;
        }
        push(tokens, Tok::DefName, n);
    }

    // The token's text leaves out the quotes, but its position is that of the opening quote. For
    // "a.lcl" starting in column 9 the text is a.lcl, the position column 9, and m_i ends behind
    // the closing quote.
    void lexString(std::vector<Token>& tokens) {
        SourcePos start = here();
        std::size_t begin = m_i + 1;
        std::size_t end = begin;
        while (end < m_src.size() && m_src[end] != '"' && !isLineEnd(m_src[end]))
            ++end;
        tokens.push_back({Tok::String, m_src.substr(begin, end - begin), start});
        if (end < m_src.size() && m_src[end] == '"') {
            m_i = end + 1;
        } else {
            // Without a closing quote the name runs to the end of the line, and the token is still
            // a String, not Invalid. The line end itself is left for newLine.
            m_i = end;
            m_diag.error(m_file, start, "missing closing '\"' of the file name");
        }
    }

    void lexUnexpected(std::vector<Token>& tokens) {
        SourcePos start = here();
        std::size_t begin = m_i;
        char first = m_src[m_i];
        if (isDigit(first)) {
            // Takes letters along with the digits, so "12ab" is one error and not a number
            // followed by the variable "ab".
            std::size_t n = nameLength();
            m_diag.error(m_file, start,
                         "unexpected number " + std::string(m_src.substr(m_i, n)) +
                             " (a variable name begins with a letter)");
            m_i += n;
        } else {
            // A lone "/" is unexpected too; "//" was taken as a comment before.
            const std::string what = unexpectedAt(m_src.substr(m_i));
            skipCharacter();
            // Gathers a run into one error that names its first character: "#$%x" reports '#',
            // gives the Invalid token "#$%", and leaves "x" to be lexed. The Greek lambda needs
            // its own test because startsToken does not know its first byte.
            while (!atEnd() && !startsToken(m_src[m_i]) && !isDigit(m_src[m_i]) && !atGreekLambda())
                skipCharacter();
            std::string hint;
            if (static_cast<unsigned char>(first) >= 0x80)
                hint = " (names use the letters a to z and A to Z; a lambda is written ~, \\ or \xCE\xBB)";
            m_diag.error(m_file, start, "unexpected " + what + hint);
        }
        tokens.push_back({Tok::Invalid, m_src.substr(begin, m_i - begin), start});
    }

    // Past one character, all of its bytes when it is well-formed UTF-8.
    void skipCharacter() { m_i += std::max<std::size_t>(utf8At(m_src.substr(m_i)).length, 1); }

    std::string_view m_src;
    const std::string& m_file;
    Diagnostics& m_diag;
    std::size_t m_i = 0;
    // Offset of the first byte of the current line, from which here() counts columns.
    std::size_t m_lineStart = 0;
    int m_line = 1;
    std::vector<Token> m_one;  // the token being lexed
};

// Relies on m_lexer being declared before m_current, since members are initialized in declaration
// order. The first token is lexed here, so an error in it is reported during construction.
TokenStream::TokenStream(std::string_view source, const std::string& file, Diagnostics& diagnostics)
    : m_lexer(std::make_unique<Lexer>(source, file, diagnostics)), m_current(m_lexer->next()), m_previous(m_current) {}

TokenStream::~TokenStream() = default;

void TokenStream::advance() {
    // At End with nothing held back, neither token changes, so previous() remains the last token
    // before End however often this is called.
    if (m_current.kind != Tok::End || m_next)
        m_previous = m_current;
    if (m_next) {
        m_current = *m_next;
        m_next.reset();
    } else if (m_current.kind != Tok::End) {
        m_current = m_lexer->next();
    }
}

void TokenStream::startWith(const Token& token) {
    // There is one slot for the token held back: a second call before advance() would overwrite
    // the source token saved by the first.
    m_next = m_current;
    m_current = token;
    m_previous = token;
}

std::vector<Token> tokenize(std::string_view source, const std::string& file, Diagnostics& diagnostics) {
    std::vector<Token> tokens;
    TokenStream stream(source, file, diagnostics);
    for (; stream.current().kind != Tok::End; stream.advance())
        tokens.push_back(stream.current());
    // The loop stops at End without storing it, so it is added here; an empty source gives a list
    // of just that token.
    tokens.push_back(stream.current());
    return tokens;
}

const char* describe(Tok kind) {
    switch (kind) {
    case Tok::Lambda: return "'~'";
    case Tok::Dot: return "'.'";
    case Tok::LParen: return "'('";
    case Tok::RParen: return "')'";
    case Tok::Equals: return "'='";
    case Tok::Semicolon: return "';'";
    case Tok::Variable: return "a variable";
    case Tok::DefName: return "a definition name";
    case Tok::KwDefine: return "'define'";
    case Tok::KwInclude: return "'include'";
    case Tok::KwProgram: return "'program'";
    case Tok::String: return "a file name";
    case Tok::Invalid: return "text in error";
    case Tok::End: return "the end of the file";
    }
    // Reached only by a value outside the enumeration, as the switch has a case for each kind.
    return "a token";
}

}  // namespace vrk
