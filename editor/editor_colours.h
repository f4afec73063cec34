// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's colours for the desktop's palette: the light set the editor
// was designed in, and one of the same roles that reads on a dark palette.

#include <QColor>
#include <QPalette>

namespace qel {

struct EditorColours {
    bool dark = false;
    // Syntax
    QColor keyword, definition, comment, lambda, string, punctuation, rawByte, rawByteBackground;
    // The gutter, the current line and the matching parenthesis
    QColor gutter, gutterRule, lineNumber, currentLineNumber, currentLine, disabledBase, matchingParenthesis;
};

inline EditorColours editorColoursFor(const QPalette& palette) {
    EditorColours c;
    c.dark = palette.color(QPalette::Base).lightness() < 128;
    if (!c.dark) {
        c.keyword = QColor("#1d4ed8");
        c.definition = QColor("#7e22ce");
        c.comment = QColor("#6b7280");
        c.lambda = QColor("#c2410c");
        c.string = QColor("#15803d");
        c.punctuation = QColor("#64748b");
        c.rawByte = QColor("#b91c1c");
        c.rawByteBackground = QColor("#fee2e2");
        c.gutter = QColor("#f6f8fa");
        c.gutterRule = QColor("#e5e7eb");
        c.lineNumber = QColor("#9ca3af");
        c.currentLineNumber = QColor("#374151");
        c.currentLine = QColor("#f1f5fb");
        c.disabledBase = QColor("#f3f4f6");
        c.matchingParenthesis = QColor("#c8e1ff");
        return c;
    }
    const QColor base = palette.color(QPalette::Base);
    const QColor text = palette.color(QPalette::Text);
    // A shade between the background and the text, `part` of the way.
    auto between = [&](double part) {
        return QColor::fromRgbF(float(base.redF() + (text.redF() - base.redF()) * part),
                                float(base.greenF() + (text.greenF() - base.greenF()) * part),
                                float(base.blueF() + (text.blueF() - base.blueF()) * part));
    };
    c.keyword = QColor("#82aaff");
    c.definition = QColor("#d3a6ff");
    c.comment = QColor("#98a2b3");
    c.lambda = QColor("#ffab70");
    c.string = QColor("#a5d6a7");
    c.punctuation = QColor("#b0bccd");
    c.rawByte = QColor("#ff8a80");
    c.rawByteBackground = QColor("#4a2020");
    c.gutter = between(0.04);
    c.gutterRule = between(0.2);
    c.lineNumber = between(0.45);
    c.currentLineNumber = text;
    c.currentLine = between(0.1);
    c.disabledBase = between(0.06);
    c.matchingParenthesis = QColor("#35507a");
    return c;
}

}  // namespace qel
