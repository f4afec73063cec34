// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/lambda_highlighter.h"

#include "editor/byte_text.h"

#include <QColor>
#include <QStringView>

namespace qel {
namespace {

// Colours the text one block at a time in a single pass from left to right. highlightBlock() tries
// a line comment first, then a quoted stretch, a word and a single sign, and leaves the choice of
// a word's format to highlightWord(). Nothing is carried from one block to the next, so the result
// depends on the block's own text, the stored formats and the test-file flag. SetColours() and
// SetTestFile() change those and must rehighlight the document for the change to show.
QTextCharFormat colourFormat(const QColor& colour, bool bold = false, bool italic = false) {
    QTextCharFormat format;
    format.setForeground(colour);
    if (bold)
        format.setFontWeight(QFont::DemiBold);
    format.setFontItalic(italic);
    return format;
}

// The ASCII limit matters because λ counts as a letter in Unicode: without it "λx" would be read
// as one word and the sign would lose its colour.
bool isWordChar(QChar c) { return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_'); }

bool isKeyword(QStringView word) { return word == u"define" || word == u"include" || word == u"program"; }

// The words of a test file's checks; elsewhere they are names like any other.
bool isCheckKeyword(QStringView word) { return word == u"check" || word == u"diverges"; }

constexpr char16_t kLambdaSign = u'\u03BB';  // λ, written as ~ and \ are

}  // namespace

LambdaHighlighter::LambdaHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    SetColours(editorColoursFor(QPalette()));
}

void LambdaHighlighter::SetColours(const EditorColours& colours) {
    m_keyword = colourFormat(colours.keyword, true);
    m_definition = colourFormat(colours.definition);
    m_comment = colourFormat(colours.comment, false, true);
    m_lambda = colourFormat(colours.lambda, true);
    m_string = colourFormat(colours.string);
    m_punctuation = colourFormat(colours.punctuation);
    // Built by hand because colourFormat() sets no background.
    m_rawByte = QTextCharFormat();
    m_rawByte.setForeground(colours.rawByte);
    m_rawByte.setBackground(colours.rawByteBackground);
    rehighlight();
}

void LambdaHighlighter::SetTestFile(bool testFile) {
    // Rehighlighting goes through the whole document, so an unchanged setting returns early.
    if (testFile == m_testFile)
        return;
    m_testFile = testFile;
    rehighlight();
}

void LambdaHighlighter::highlightBlock(const QString& text) {
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length) {
        const QChar c = text[i];
        if (c == u'/' && i + 1 < length && text[i + 1] == u'/') {
            setFormat(int(i), int(length - i), m_comment);
            break;
        }
        // The jump to the end of the stretch means that "//" between quotes starts no comment. In
        // 'ab' at position 0 the closing quote is at 3, so end is 4.
        if (c == u'\'' || c == u'"') {
            // A comment or string closes on its own line or runs to its end.
            const qsizetype close = text.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? length : close + 1;
            setFormat(int(i), int(end - i), c == u'"' ? m_string : m_comment);
            i = end;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype end = i + 1;
            // The word is taken whole, so "redefine" is not coloured for the "define" inside it.
            while (end < length && isWordChar(text[end]))
                ++end;
            highlightWord(text, i, end);
            i = end;
            continue;
        }
        if (c == u'~' || c == u'\\' || c == kLambdaSign || c == u'.')
            setFormat(int(i), 1, m_lambda);
        else if (c == u'(' || c == u')' || c == u'=' || c == u';')
            setFormat(int(i), 1, m_punctuation);
        ++i;
    }
    // Bytes that are no text stand out wherever they are, comments included.
    for (qsizetype k = 0; k < length; ++k)
        if (isRawByteStandIn(text[k]))
            setFormat(int(k), 1, m_rawByte);
}

// Formats the range [start, end). A leading underscore decides before the keyword tests, and a
// word that fits neither keeps the default format.
void LambdaHighlighter::highlightWord(const QString& text, qsizetype start, qsizetype end) {
    const QStringView word = QStringView(text).mid(start, end - start);
    if (word.startsWith(u'_'))
        setFormat(int(start), int(end - start), m_definition);
    else if (isKeyword(word) || (m_testFile && isCheckKeyword(word)))
        setFormat(int(start), int(end - start), m_keyword);
}

}  // namespace qel
