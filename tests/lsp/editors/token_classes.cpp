// SPDX-License-Identifier: GPL-3.0-or-later
// What the compiler's lexer makes of a source file, as one line of class
// letters per line of the file, one letter per byte: k a keyword, c a
// comment, s a file name with its quotes, n a definition name, . any other
// token, and a blank for blanks.  The editors' syntax definitions are
// checked against it.
//   token_classes FILE

#include "compiler/lexer.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace {

char classOf(vrk::Tok kind) {
    switch (kind) {
    case vrk::Tok::KwDefine:
    case vrk::Tok::KwInclude:
    case vrk::Tok::KwProgram: return 'k';
    case vrk::Tok::DefName: return 'n';
    case vrk::Tok::String: return 's';
    default: return '.';
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\r' || c == '\n'; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: token_classes FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "token_classes: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    // Bytes that are neither blanks nor part of a token are comments.
    std::string classes(text.size(), 'c');
    for (std::size_t i = 0; i < text.size(); ++i)
        if (isBlank(text[i]))
            classes[i] = ' ';
    // A byte order mark is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF"))
        classes.replace(0, 3, "   ");
    std::ostringstream ignored;
    vrk::Diagnostics diagnostics(ignored, false);
    for (const vrk::Token& token : vrk::tokenize(text, argv[1], diagnostics)) {
        if (token.kind == vrk::Tok::End)
            continue;
        std::size_t start = static_cast<std::size_t>(token.text.data() - text.data());
        std::size_t end = start + token.text.size();
        if (token.kind == vrk::Tok::String) {  // the text lies between the quotes
            --start;
            if (end < text.size() && text[end] == '"')
                ++end;
        }
        for (std::size_t i = start; i < end; ++i)
            if (!isBlank(text[i]))
                classes[i] = classOf(token.kind);
    }
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            if (i < text.size() || i > lineStart)
                std::cout << classes.substr(lineStart, i - lineStart) << '\n';
            lineStart = i + 1;
        }
    }
    return 0;
}
