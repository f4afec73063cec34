#pragma once
// Splits a source text into tokens.  Comments run from "//" to the end of the
// line, or lie between two apostrophes on one line; an apostrophe without a
// partner on its line comments out the rest of that line.  Any line ending
// (LF, CR LF, CR) is accepted.

#include "compiler/diagnostics.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vrk {

enum class Tok {
    Lambda,     // "~" or "\"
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
    String,     // a file name in double quotes; text holds it without the quotes
    Invalid,    // text the lexer already reported as an error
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

// Tokenizes `source`; lexical errors are reported under `file` and the
// offending text becomes an Invalid token, so that the parser abandons the
// item without reporting the same place again.  The tokens refer into
// `source`, which must outlive them.  The list always ends with one End token.
std::vector<Token> tokenize(std::string_view source, const std::string& file, Diagnostics& diagnostics);

const char* describe(Tok kind);

}  // namespace vrk
