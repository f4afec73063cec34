// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small facts about lambda source text that the editor's typing help needs.

#include <QString>
#include <optional>

namespace qel {

// A name character: letters, digits and "_".
bool isNameCharacter(QChar c);

// The "_name" that `position` lies in or directly after, as [start, end);
// nullopt when there is none.
struct TextRange {
    int start = 0;
    int end = 0;
};
std::optional<TextRange> definitionNameAt(const QString& text, int position);

// The parenthesis that matches the one at `position`, skipping "//"
// comments; nullopt when `position` holds no parenthesis or it has no match.
std::optional<int> matchingParenthesis(const QString& text, int position);

// The indentation a new line after `previousLine` gets: the previous line's
// own, and four blanks more when that line opens a definition or the program
// whose term goes on (it does not end with ";").  Blank lines give none.
QString continuationIndent(const QString& previousLine);

// The line with "// " put in front, or its first "//" (after the
// indentation, with one blank after it) taken away.
bool isCommentedLine(const QString& line);
QString commentLine(const QString& line);
QString uncommentLine(const QString& line);

}  // namespace qel
