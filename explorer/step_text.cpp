// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/step_text.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QTextCursor>

namespace qel::explorer {

namespace {

// Declarations' names in green, lighter on a dark background.
const QColor kNameColour(0x1b, 0x5e, 0x20);
const QColor kNameColourOnDark(0x81, 0xc7, 0x84);
const QColor kHoverColour(0x35, 0x62, 0xc9);
const QChar kEllipsis(0x2026);

// For every byte offset of UTF-8 `text` (and one past its end), the index of
// the UTF-16 unit that holds the character starting there.
std::vector<int> unitsAt(const std::string& text) {
    // A character adds to the count at its lead byte only, two units when it takes four bytes (a
    // surrogate pair). "λx" is three bytes and gives 0, 1, 1, 2; the last entry lets a span end at
    // the end of the text.
    std::vector<int> at(text.size() + 1, 0);
    int units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        at[i] = units;
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    at[text.size()] = units;
    return at;
}

// The window of at most `most` characters of a text of `length` that holds
// the span [from, to), or its beginning when the span is longer.
std::pair<int, int> windowAround(int length, int from, int to, int most) {
    if (length <= most)
        return {0, length};
    if (to - from >= most)
        return {from, from + most};
    // Centres the span, then holds the window inside the text; the first return ensures that
    // length - most is not negative. With length 1000 and most 100, a span 500 to 520 gives 460 to
    // 560, while 980 to 1000 is held at 900.
    const int start = std::clamp(from - (most - (to - from)) / 2, 0, length - most);
    return {start, start + most};
}

}  // namespace

StepText::StepText(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setCursorWidth(0);  // the text is read, not edited
    // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could not
    // follow the hover.
    viewport()->setMouseTracking(true);
}

// Renders the whole term, turns its byte spans into UTF-16 positions, then shows only the window
// around `focus`. m_spans keeps positions in the whole text; shownSpan() turns them into document
// positions. `term` must not be null, and marks must name nodes of it.
void StepText::showTerm(std::shared_ptr<const TermSnapshot> term, const TextOptions& options,
                        const std::vector<TextMark>& marks, std::uint32_t focus) {
    m_term = std::move(term);
    m_hovered.reset();
    const TermText rendered = renderText(*m_term, options);
    const std::vector<int> units = unitsAt(rendered.text);
    m_spans.assign(rendered.spans.size(), {0, 0});
    for (std::size_t i = 0; i < rendered.spans.size(); ++i)
        m_spans[i] = {units[rendered.spans[i].first], units[rendered.spans[i].second]};

    const QString whole = QString::fromStdString(rendered.text);
    const auto [from, to] = focus < m_spans.size() ? m_spans[focus] : std::pair{0, 0};
    const auto [start, end] = windowAround(int(whole.size()), from, to, kMostCharacters);
    m_cutStart = start;
    m_cutLength = end - start;
    m_lead = start > 0 ? 1 : 0;
    m_shown = (start > 0 ? QString(kEllipsis) : QString()) + whole.mid(start, end - start) +
              (end < whole.size() ? QString(kEllipsis) : QString());
    // The text goes in plain: the caret may stand on a mark of the last term.
    setCurrentCharFormat(QTextCharFormat());
    setPlainText(m_shown);

    const auto paint = [this](int a, int b, const QTextCharFormat& format) {
        // Nodes outside the window have an empty span and are left alone.
        if (a >= b)
            return;
        QTextCursor cursor(document());
        cursor.setPosition(a);
        cursor.setPosition(b, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    // Names come before marks, so that a mark's black text replaces the name colour where both
    // fall. Expanded nodes are passed over.
    if (options.useNames && options.names)
        for (std::size_t i = 0; i < m_term->nodes.size(); ++i)
            if (!(*options.names)[i].empty() && !(options.expanded && options.expanded->count(std::uint32_t(i)))) {
                const auto [a, b] = shownSpan(std::uint32_t(i));
                QTextCharFormat named;
                named.setFontWeight(QFont::Bold);
                named.setForeground(palette().color(QPalette::Base).lightness() < 128 ? kNameColourOnDark
                                                                                       : kNameColour);
                paint(a, b, named);
            }
    for (const TextMark& mark : marks) {
        const auto [a, b] = shownSpan(mark.node);
        QTextCharFormat format;
        format.setBackground(mark.background);
        format.setForeground(Qt::black);  // the colours are light in a dark theme too
        if (!mark.headOnly) {
            paint(a, b, format);
            continue;
        }
        // The parentheses of an application, "(~x." and ")" of an abstraction.
        const bool abstraction = m_term->nodes[mark.node].kind == engine::SnapKind::Abstraction;
        // For an abstraction "(~x.y)" at 10 to 16 the body starts at 14, so 10 to 14 and the
        // closing 15 are painted; an application gets 10 and 15 alone.
        const int headEnd = abstraction ? shownSpan(m_term->body(mark.node)).first : a + 1;
        format.setFontWeight(QFont::Bold);
        paint(a, std::max(a + 1, headEnd), format);
        paint(b - 1, b, format);
    }
    // m_hovered was reset above, so highlight() would take "no redex" for the present state and
    // leave an old underline standing.
    setExtraSelections({});
    // The node the text is about comes into sight.
    QTextCursor at(document());
    at.setPosition(shownSpan(focus).first);
    setTextCursor(at);
    ensureCursorVisible();
}

void StepText::clearTerm(const QString& note) {
    m_term.reset();
    m_spans.clear();
    m_hovered.reset();
    m_cutStart = m_cutLength = m_lead = 0;
    m_shown.clear();
    setExtraSelections({});
    // The note goes in as HTML, so it is escaped. With m_shown empty, characterAt() finds nothing
    // in it and no redex can be hovered or clicked.
    setHtml(QStringLiteral("<i>%1</i>").arg(note.toHtmlEscaped()));
}

// Gives a node's place in the document, clipped to the window. With a cut from 460 to 560 and a
// leading ellipsis, 500 to 520 becomes 41 to 61, 450 to 470 becomes 1 to 11, and a span wholly
// outside comes out empty.
std::pair<int, int> StepText::shownSpan(std::uint32_t node) const {
    if (node >= m_spans.size())
        return {0, 0};
    const int a = std::clamp(m_spans[node].first - m_cutStart, 0, m_cutLength);
    const int b = std::clamp(m_spans[node].second - m_cutStart, 0, m_cutLength);
    return {a + m_lead, b + m_lead};
}

std::optional<std::uint32_t> StepText::nodeAt(int position) const {
    // Undoes the shift of shownSpan(): position 41 is 41 - 1 + 460 = 500. The ellipses belong to
    // no node, nor does the -1 of characterAt().
    const int at = position - m_lead + m_cutStart;
    if (!m_term || position < m_lead || position - m_lead >= m_cutLength)
        return std::nullopt;
    std::optional<std::uint32_t> innermost;
    for (std::uint32_t i = 0; i < m_spans.size(); ++i)
        if (m_spans[i].first <= at && at < m_spans[i].second)
            innermost = i;  // prefix order: a later node that holds it lies inside the earlier
    return innermost;
}

int StepText::positionOf(std::uint32_t node) const {
    const auto [a, b] = shownSpan(node);
    return a < b ? a : -1;
}

int StepText::characterAt(const QPoint& point) const {
    // cursorForPosition() gives the nearest gap between characters, so the one under the point may
    // be on either side: over the right half of character 7 it is gap 8. Testing the boxes of both
    // makes blank space beside or below the text yield -1.
    const int near = cursorForPosition(point).position();
    for (int position : {near - 1, near}) {
        if (position < 0 || position >= int(m_shown.size()))
            continue;
        QTextCursor before(document());
        before.setPosition(position);
        QTextCursor after(document());
        after.setPosition(position + 1);
        const QRect left = cursorRect(before);
        const QRect right = cursorRect(after);
        if (left.top() == right.top() && point.x() >= left.left() && point.x() < right.left() &&
            point.y() >= left.top() && point.y() <= left.bottom())
            return position;
    }
    return -1;
}

std::optional<std::uint32_t> StepText::redexAt(const QPoint& point) const {
    if (!m_picker)
        return std::nullopt;
    const std::optional<std::uint32_t> node = nodeAt(characterAt(point));
    return node ? m_picker(*node) : std::nullopt;
}

void StepText::highlight(std::optional<std::uint32_t> redex) {
    // Mouse moves arrive constantly; the selections are rebuilt only when the redex changes. They
    // lie over the document and leave its formats untouched.
    if (redex == m_hovered)
        return;
    m_hovered = redex;
    QList<QTextEdit::ExtraSelection> selections;
    if (redex) {
        const auto [a, b] = shownSpan(*redex);
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(a);
        selection.cursor.setPosition(b, QTextCursor::KeepAnchor);
        selection.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        selection.format.setUnderlineColor(kHoverColour);
        selections << selection;
    }
    setExtraSelections(selections);
    viewport()->setCursor(redex ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void StepText::mousePressEvent(QMouseEvent* event) {
    m_pressedAt = event->position().toPoint();
    QTextBrowser::mousePressEvent(event);
}

void StepText::mouseMoveEvent(QMouseEvent* event) {
    QTextBrowser::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        highlight(redexAt(event->position().toPoint()));
}

// A click, not the end of a drag that selects text to copy.
void StepText::mouseReleaseEvent(QMouseEvent* event) {
    QTextBrowser::mouseReleaseEvent(event);
    const QPoint at = event->position().toPoint();
    // Up to 3 pixels of travel, across plus down, still count as a click: 2 and 1 pass, 2 and 2 do
    // not.
    if (event->button() != Qt::LeftButton || (at - m_pressedAt).manhattanLength() > 3)
        return;
    if (const std::optional<std::uint32_t> redex = redexAt(at))
        emit redexClicked(*redex);
}

void StepText::leaveEvent(QEvent* event) {
    // No move event follows once the mouse is outside, so the underline is taken away here.
    highlight(std::nullopt);
    QTextBrowser::leaveEvent(event);
}

}  // namespace qel::explorer
