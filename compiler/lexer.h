// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splits a source text into tokens.  Comments run from "//" to the end of the
// line, or lie between two apostrophes on one line; an apostrophe without a
// partner on its line comments out the rest of that line.  Any line ending
// (LF, CR LF, CR) is accepted, and a UTF-8 byte order mark at the start is
// skipped.

#include "compiler/diagnostics.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

enum class Tok {
    Lambda,     // "~", "\" or the Greek small letter lambda (U+03BB, in UTF-8)
    Dot,        // "."
    LParen,     // "("
    RParen,     // ")"
    Equals,     // "="
    Semicolon,  // ";"
    Variable,   // a letter, then letters and digits
    DefName,    // "_", then letters, digits and "_"
    KwDefine,
    KwInclude,
    KwProgram,
    String,   // a file name in double quotes; text holds it without the quotes
    Invalid,  // text the lexer already reported as an error
    End,
};

struct Token {
    Tok kind;
    std::string_view text;  // points into the source text
    SourcePos pos;
};

// Longest variable name: the compiled file holds a name in an item of at most
// 254 characters, and a renamed binder gains "_" and a number.
inline constexpr std::size_t kMaxVariableName = 240;

// The tokens of `source` one at a time, lexed as the parser asks for them,
// so that a large source never has all its tokens in memory at once.
// Lexical errors are reported under `file` as each token is lexed; the
// offending text becomes an Invalid token.  Tokens refer into `source`.
class TokenStream {
public:
    TokenStream(std::string_view source, const std::string& file, Diagnostics& diagnostics);
    ~TokenStream();
    TokenStream(const TokenStream&) = delete;
    TokenStream& operator=(const TokenStream&) = delete;

    const Token& current() const { return m_current; }
    // The token before the current one (the first token before any advance).
    const Token& previous() const { return m_previous; }
    // Moves to the next token; stays at the End token once there.
    void advance();
    // Makes `token` the current one, before the source's own tokens.
    void startWith(const Token& token);

private:
    class Lexer;
    std::unique_ptr<Lexer> m_lexer;
    Token m_current;
    Token m_previous;
    std::optional<Token> m_next;  // the source's first token, after startWith
};

// Tokenizes `source` whole (for tests and tools); lexical errors are reported under `file` and the
// offending text becomes an Invalid token, so that the parser abandons the
// item without reporting the same place again.  The tokens refer into
// `source`, which must outlive them.  The list always ends with one End token.
std::vector<Token> tokenize(std::string_view source, const std::string& file, Diagnostics& diagnostics);

const char* describe(Tok kind);

}  // namespace vrk
