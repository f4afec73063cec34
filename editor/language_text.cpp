// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/language_text.h"

namespace qel {
namespace {

// Answers questions about source text from the strings and positions passed in, without keeping
// any state. The name and parenthesis searches work on a text and a character index and return
// nullopt when they find nothing. The indentation and comment helpers take a single line and build
// a new string, all of them but commentLine() starting from the length of its leading blanks and
// tabs.
int indentationLength(const QString& line) {
    int i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t')))
        ++i;
    return i;
}

// Positions inside a "//" comment, for the parenthesis scan.
bool inLineComment(const QString& text, int position) {
    const int lineStart = int(text.lastIndexOf(QLatin1Char('\n'), position - 1)) + 1;
    const int comment = int(text.indexOf(QStringLiteral("//"), lineStart));
    return comment >= 0 && comment <= position &&
           (text.indexOf(QLatin1Char('\n'), lineStart) < 0 || comment < text.indexOf(QLatin1Char('\n'), lineStart));
}

}  // namespace

// Accepts the same characters as isWordChar() in the highlighter; if the two drift apart,
// colouring and name lookup disagree about where a name ends.
bool isNameCharacter(QChar c) { return c == QLatin1Char('_') || (c.unicode() < 0x80 && c.isLetterOrNumber()); }

std::optional<TextRange> definitionNameAt(const QString& text, int position) {
    // A position equal to the text's size is valid: it is the caret after the last character.
    if (position < 0 || position > text.size())
        return std::nullopt;
    // The range grows both ways from the position. In "(_ab x" position 4 gives start 1 and end 4,
    // the name "_ab"; a lone "_" is too short to count.
    int start = position;
    while (start > 0 && isNameCharacter(text[start - 1]))
        --start;
    int end = position;
    while (end < text.size() && isNameCharacter(text[end]))
        ++end;
    // The name begins at its first "_": "x_1" is no use of a definition.
    if (start == end || text[start] != QLatin1Char('_') || end - start < 2)
        return std::nullopt;
    return TextRange{start, end};
}

std::optional<int> matchingParenthesis(const QString& text, int position) {
    if (position < 0 || position >= text.size() || inLineComment(text, position))
        return std::nullopt;
    const QChar here = text[position];
    if (here != QLatin1Char('(') && here != QLatin1Char(')'))
        return std::nullopt;
    const int step = here == QLatin1Char('(') ? 1 : -1;
    int depth = 0;
    for (int i = position; i >= 0 && i < text.size(); i += step) {
        const QChar c = text[i];
        if ((c != QLatin1Char('(') && c != QLatin1Char(')')) || inLineComment(text, i))
            continue;
        // A parenthesis of the starting kind adds one and the other kind takes one away, in either
        // direction. In "(a(b)c)" from 0 the depth goes 1, 2, 1, 0 and the result is 6.
        depth += (c == QLatin1Char('(')) == (step > 0) ? 1 : -1;
        if (depth == 0)
            return i;
    }
    return std::nullopt;
}

QString continuationIndent(const QString& previousLine) {
    const int indent = indentationLength(previousLine);
    if (indent == previousLine.size())
        return {};
    // The indentation is copied as it stands, so tabs stay tabs.
    QString result = previousLine.left(indent);
    QString code = previousLine.mid(indent);
    // The comment is cut off first so that "define _a = x; // note" is still seen to end with ";".
    if (const qsizetype comment = code.indexOf(QStringLiteral("//")); comment >= 0)
        code = code.left(comment);
    code = code.trimmed();
    const bool opensItem = code.startsWith(QStringLiteral("define")) || code.startsWith(QStringLiteral("program"));
    if (opensItem && !code.endsWith(QLatin1Char(';')))
        result += QStringLiteral("    ");
    return result;
}

bool isCommentedLine(const QString& line) { return line.mid(indentationLength(line)).startsWith(QStringLiteral("//")); }

// The marker goes in front of the indentation, and uncommentLine() restores the line exactly: "
// x" becomes "//   x" and then "  x" again.
QString commentLine(const QString& line) { return QStringLiteral("// ") + line; }

QString uncommentLine(const QString& line) {
    const int at = indentationLength(line);
    if (!line.mid(at).startsWith(QStringLiteral("//")))
        return line;
    // The blank after the slashes goes too if there is one, so "//x" loses two characters and "//
    // x" three.
    const int length = line.mid(at + 2).startsWith(QLatin1Char(' ')) ? 3 : 2;
    return line.left(at) + line.mid(at + length);
}

}  // namespace qel
