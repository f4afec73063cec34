// SPDX-License-Identifier: GPL-3.0-or-later
// What the editor's colouring makes of a line: the lambda sign in each of its
// spellings, and the words of a test file's checks only in a test file.

#include "editor/lambda_highlighter.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace qel {
namespace {

// The foreground colour at each character of the first line.
std::vector<QColor> coloursOf(const QString& line, bool testFile) {
    QTextDocument document;
    LambdaHighlighter highlighter(&document);
    highlighter.SetTestFile(testFile);
    document.setPlainText(line);
    highlighter.rehighlight();  // a new highlighter colours on the next event-loop turn otherwise
    std::vector<QColor> out(line.size());
    for (const QTextLayout::FormatRange& range : document.firstBlock().layout()->formats())
        for (int i = range.start; i < range.start + range.length; ++i)
            out[i] = range.format.foreground().color();
    return out;
}

TEST(LambdaHighlighter, EverySpellingOfTheLambdaSignLooksAlike) {
    const std::vector<QColor> colours = coloursOf(QStringLiteral("~x \\y \u03BBz"), false);
    EXPECT_TRUE(colours[0].isValid());
    EXPECT_EQ(colours[3], colours[0]);
    EXPECT_EQ(colours[6], colours[0]);
    EXPECT_NE(colours[1], colours[0]);
}

TEST(LambdaHighlighter, CheckWordsAreKeywordsInTestFilesOnly) {
    const QString line = QStringLiteral("check define");
    const std::vector<QColor> inTests = coloursOf(line, true);
    const std::vector<QColor> inPrograms = coloursOf(line, false);
    EXPECT_EQ(inTests[0], inTests[6]) << "check is coloured as define is";
    EXPECT_FALSE(inPrograms[0].isValid()) << "check is a plain name in a program";
    EXPECT_EQ(inPrograms[6], inTests[6]);
}

}  // namespace
}  // namespace qel
