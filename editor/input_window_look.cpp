// SPDX-License-Identifier: GPL-3.0-or-later
// How the editor looks: a fixed-pitch font, tab stops every eight characters,
// line numbers at the left, the caret's line lightly shaded, the selection
// kept visible when the editor loses the focus, and the lambda colours.

#include "editor/input_window.h"
#include "editor/lambda_highlighter.h"

#include <QHelpEvent>
#include <QPainter>
#include <QTextBlock>
#include <QToolTip>

// Draws the line-number gutter as a child widget that hands its size, painting and tooltip text
// over to the CInputWindow it belongs to. setUpLook() creates the highlighter and the gutter and
// connects the editor's signals, so that a changed block count moves the viewport margin, an
// update request scrolls or repaints the gutter, and a caret move rebuilds the extra selections.
// followPalette() refreshes m_colours, which both the gutter painting and the line shading read.
// The marks in m_liveMarks feed the gutter's dots as well as its tooltips.
class InputWindowLineNumbers final : public QWidget {
public:
    explicit InputWindowLineNumbers(CInputWindow* editor) : QWidget(editor), m_pEditor(editor) {}
    QSize sizeHint() const override { return {m_pEditor->lineNumberWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override { m_pEditor->paintLineNumbers(event); }
    // A line's live marks say what they are when the pointer rests on the gutter.
    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip)
            return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        // The gutter and the viewport start at the same height, so the pointer's y serves for
        // both. Blocks count from 0 and marks from 1, hence the + 1.
        const QString text =
            m_pEditor->lineMarkText(m_pEditor->cursorForPosition(QPoint(0, help->pos().y())).blockNumber() + 1);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        // Reporting the event as handled keeps it from going on to the editor behind the gutter.
        return true;
    }

private:
    CInputWindow* m_pEditor;
};

namespace {

QFont editorFont() {
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Courier")});
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(10);
    return font;
}

}  // namespace

// The order matters: the tab stop is measured with the font set just before it, and
// followPalette() comes last because it uses the highlighter and, through highlightCurrentLine(),
// the gutter.
void CInputWindow::setUpLook() {
    setFont(editorFont());
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabStopDistance(8 * QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' ')));
    setFrameShape(QFrame::NoFrame);

    m_pHighlighter = new qel::LambdaHighlighter(document());

    m_pLineNumbers = new InputWindowLineNumbers(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CInputWindow::updateLineNumberMargin);
    connect(this, &QPlainTextEdit::updateRequest, this, &CInputWindow::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CInputWindow::highlightCurrentLine);
    updateLineNumberMargin();
    followPalette();
}

// The colours follow the desktop's palette, light or dark.
void CInputWindow::followPalette() {
    m_colours = qel::editorColoursFor(palette());
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    colours.setColor(QPalette::Disabled, QPalette::Base, m_colours.disabledBase);
    // setPalette() sends a PaletteChange event at once, and changeEvent() would answer it by
    // calling followPalette() again without end. The flag breaks that circle.
    m_bSettingPalette = true;
    setPalette(colours);
    m_bSettingPalette = false;
    m_pHighlighter->SetColours(m_colours);
    highlightCurrentLine();
}

int CInputWindow::lineNumberWidth() const {
    int digits = 1;
    // Counts decimal digits by repeated division: 1234 blocks go through 123 and 12 to 1, three
    // steps, which gives 4 digits.
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    const int advance = fontMetrics().horizontalAdvance(QLatin1Char('9'));
    return advance * std::max(3, digits) + advance + 8;
}

void CInputWindow::updateLineNumberMargin() { setViewportMargins(lineNumberWidth(), 0, 0, 0); }

void CInputWindow::updateLineNumberArea(const QRect& rect, int dy) {
    // A scroll moves the pixels already drawn, so just the uncovered strip needs painting;
    // otherwise the rows of the changed rectangle are repainted.
    if (dy != 0)
        m_pLineNumbers->scroll(0, dy);
    else
        m_pLineNumbers->update(0, rect.y(), m_pLineNumbers->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberMargin();
}

void CInputWindow::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    // The height is the viewport's and not the area's, so the gutter ends above a horizontal
    // scroll bar.
    m_pLineNumbers->setGeometry(QRect(area.left(), area.top(), lineNumberWidth(), viewport()->height()));
}

void CInputWindow::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // The test of m_pHighlighter covers events that arrive before setUpLook() has made it, since
    // followPalette() dereferences it.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !m_bSettingPalette &&
        m_pHighlighter)
        followPalette();
    if (event->type() == QEvent::EnabledChange) {
        highlightCurrentLine();
        m_pLineNumbers->update();
        emit commandStateChanged();
    }
}

void CInputWindow::paintLineNumbers(QPaintEvent* event) {
    QPainter painter(m_pLineNumbers);
    painter.fillRect(event->rect(),
                     isEnabled() ? m_colours.gutter : palette().color(QPalette::Disabled, QPalette::Base));
    const int right = m_pLineNumbers->width() - 1;
    painter.setPen(m_colours.gutterRule);
    painter.drawLine(right, event->rect().top(), right, event->rect().bottom());
    if (!isEnabled())
        return;

    const int current = textCursor().blockNumber();
    // Numbers are right-aligned to this width, half a digit and 4 pixels short of the rule. In a
    // gutter of 40 pixels with digits of 8, that is 39 - 4 - 4 = 31.
    const int textWidth = right - fontMetrics().horizontalAdvance(QLatin1Char('9')) / 2 - 4;
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in document coordinates; contentOffset() brings it to the viewport's,
    // which match the gutter's vertically.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    // Blocks above the damaged rectangle are not drawn, but their heights must still be added or
    // the later numbers would sit too high.
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top()) {
            painter.setPen(block.blockNumber() == current ? m_colours.currentLineNumber : m_colours.lineNumber);
            painter.drawText(0, top, textWidth, fontMetrics().height(), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(block.blockNumber() + 1));
            paintLineMarker(painter, block.blockNumber() + 1, top);
        }
        top += height;
        block = block.next();
    }
}

// A dot at the gutter's left edge for a line with a live mark: red for an
// error, amber for a warning only.
void CInputWindow::paintLineMarker(QPainter& painter, int line, int top) {
    bool marked = false, error = false;
    // The scan goes through all marks, because a line may have several and an error must win
    // wherever it stands in the list.
    for (const LiveMark& mark : m_liveMarks) {
        if (mark.line == line) {
            marked = true;
            error = error || mark.error;
        }
    }
    if (!marked)
        return;
    // With a font height of 16 the dot is 8 pixels across and starts 4 below the top of the line,
    // which centres it.
    const int size = std::max(6, fontMetrics().height() / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(error ? QColor("#d32f2f") : QColor("#e69500"));
    painter.drawEllipse(QRect(3, top + (fontMetrics().height() - size) / 2, size, size));
    painter.restore();
}

// Gives one row per mark, in list order. An empty result tells the gutter's event() to hide the
// tooltip.
QString CInputWindow::lineMarkText(int line) const {
    QStringList texts;
    for (const LiveMark& mark : m_liveMarks)
        if (mark.line == line)
            texts << mark.text;
    return texts.join(QLatin1Char('\n'));
}

void CInputWindow::highlightCurrentLine() {
    QList<QTextEdit::ExtraSelection> selections;
    if (isEnabled()) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(m_colours.currentLine);
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // Without a selection the full-width format shades the caret's line alone, not the lines
        // of a selected passage.
        line.cursor.clearSelection();
        selections.append(line);
        selections.append(languageSelections());
    }
    // This replaces the whole list, so the empty one of a disabled editor removes the earlier
    // shading.
    setExtraSelections(selections);
    m_pLineNumbers->update();
}
