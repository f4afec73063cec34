// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Parses the tokens of one source file into its items: definitions, includes
// and the program, in the order they stand.
//
//   define _name [=] term [;]      include "file.lcl" [;]      program term [;]
//
// A term ends at the next keyword, ";" or the end of the file.  A lambda
// ("~" or "\", one or more variables, ".", the body) reaches as far right as
// possible; application is left-associative.

#include "compiler/lexer.h"
#include "compiler/term.h"

#include <string>
#include <vector>

namespace vrk {

struct FileItem {
    enum class Kind { Define, Include, Program } kind = Kind::Define;
    SourcePos pos;                // of the keyword
    std::string name;             // Define: the definition's name; Include: the file name
    SourcePos namePos;            // of the name or file name
    std::int32_t root = kNoTerm;  // Define, Program: the term, kNoTerm after errors
    SourcePos end;                // just after the item's last token
};

// Deepest nesting of parentheses and lambdas the parser accepts.
inline constexpr int kMaxNesting = 10000;

// Terms go into `arena`; errors are reported under `file`.
std::vector<FileItem> parse(TokenStream& tokens, const std::string& file, TermArena& arena, Diagnostics& diagnostics);

}  // namespace vrk
