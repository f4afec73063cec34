// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/print_layout.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Lays out 300 generated lines for a PDF printer, checks which page a text position falls on, then
// prints to a file in a temporary folder. Pages count from 1, and the end of the text has to be on
// the last one.
TEST(PrintLayout, PaginatesAndFindsThePageOfAPosition) {
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("out.pdf")));

    QString text;
    for (int line = 1; line <= 300; ++line)
        text += QStringLiteral("define _line%1 = ~x.x\n").arg(line);
    QTextDocument document(text);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    const qel::PrintLayout layout(document, font, &printer, QStringLiteral("QEL: test"), QStringLiteral("footer"));

    ASSERT_GT(layout.pageCount(), 2);
    EXPECT_EQ(layout.pageOfPosition(0), 1);
    EXPECT_EQ(layout.pageOfPosition(int(text.size())), layout.pageCount());
    // Halfway through the 300 lines, so with more than two pages it has to fall strictly between
    // the first and the last.
    const int middle = document.findBlockByNumber(150).position();
    EXPECT_GT(layout.pageOfPosition(middle), 1);
    EXPECT_LT(layout.pageOfPosition(middle), layout.pageCount());

    EXPECT_TRUE(layout.print());
    EXPECT_GT(QFile(printer.outputFileName()).size(), 1000);
}

}  // namespace
