// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Colours the lambda language: keywords, definition names, comments (from
// "//" to the end of the line, and between two apostrophes of one line, an
// unpaired one running to the end of the line), the lambda sign (~, \ or λ)
// and its dot, strings, and bytes that are shown as substitutes.  In a test
// file the words of its checks are keywords too.

#include "editor/editor_colours.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace qel {

class LambdaHighlighter final : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit LambdaHighlighter(QTextDocument* document);
    // Takes the colours of `colours` and colours the text anew.
    void SetColours(const EditorColours& colours);
    // Whether the text is a test file (".lct"), whose checks have keywords of
    // their own.
    void SetTestFile(bool testFile);

protected:
    void highlightBlock(const QString& text) override;

private:
    void highlightWord(const QString& text, qsizetype start, qsizetype end);

    QTextCharFormat m_keyword;
    QTextCharFormat m_definition;
    QTextCharFormat m_comment;
    QTextCharFormat m_lambda;
    QTextCharFormat m_string;
    QTextCharFormat m_punctuation;
    QTextCharFormat m_rawByte;
    bool m_testFile = false;
};

}  // namespace qel
