// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/print_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

namespace qel {
namespace {

// A font sized in pixels would print at the printer's pixel size, far too
// small; points scale with the device.
QFont scalableFont(QFont font) {
    // pixelSize() is -1 for a font set in points, so only pixel fonts are converted: at 96 pixels
    // to the inch, 16 pixels become 12 points.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
}

}  // namespace

PrintLayout::PrintLayout(const QTextDocument& source, const QFont& bodyFont, QPagedPaintDevice* device, QString header,
                         QString footer)
    : m_pDevice(device), m_strHeader(std::move(header)), m_strFooter(std::move(footer)), m_pBody(source.clone()) {
    const QRect paintRect = device->pageLayout().paintRectPixels(device->logicalDpiX());
    m_pageArea = QRectF(0, 0, paintRect.width(), paintRect.height());

    m_nLineHeight = QFontMetrics(m_headerFont, device).height();
    // The integer division makes the gap a whole number of pixels. With a line height of 50 the
    // gap is 12: the header's rule is drawn at 62 and the body starts at 74.
    const int quarter = m_nLineHeight / 4;
    const double top = m_nLineHeight + 2 * quarter;
    const double bottom =
        m_strFooter.isEmpty() ? m_pageArea.bottom() : m_pageArea.bottom() - m_nLineHeight - 2 * quarter;
    // The height must stay above zero even when header and footer fill the paper, because
    // pageOfPosition() divides by it and the document breaks into pages only at a positive height.
    m_bodyArea = QRectF(0, top, m_pageArea.width(), std::max(1.0, bottom - top));

    const QFont font = scalableFont(bodyFont);
    // The layout must measure with the device's metrics, or lines would break at screen widths.
    // This and the settings below change the clone alone, never the editor's document.
    m_pBody->documentLayout()->setPaintDevice(device);
    m_pBody->setDefaultFont(font);
    m_pBody->setDocumentMargin(0);
    QTextOption option = m_pBody->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(8 * QFontMetricsF(font, device).horizontalAdvance(QLatin1Char(' ')));
    m_pBody->setDefaultTextOption(option);
    // With this page size Qt paginates the text itself, so page n covers document heights from (n
    // - 1) times the body height. pageOfPosition() and paintPage() both rely on that.
    m_pBody->setPageSize(m_bodyArea.size());
}

PrintLayout::~PrintLayout() = default;

int PrintLayout::pageCount() const { return std::max(1, m_pBody->pageCount()); }

int PrintLayout::pageOfPosition(int position) const {
    // characterCount() includes the final paragraph separator and is at least 1, so the upper
    // bound is never negative.
    const QTextBlock block = m_pBody->findBlock(std::clamp(position, 0, m_pBody->characterCount() - 1));
    if (!block.isValid())
        return 1;
    // A block can run over several pages, so the height of the line within it is added to the
    // block's top. With a body height of 1000, a line at 2500 is on page int(2.5) + 1 = 3.
    double y = m_pBody->documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        const QTextLine line = layout->lineForTextPosition(position - block.position());
        if (line.isValid())
            y += line.y();
    }
    return std::clamp(int(y / m_bodyArea.height()) + 1, 1, pageCount());
}

void PrintLayout::paintPage(QPainter& painter, int page) const {
    const double width = m_pageArea.width();
    const int quarter = m_nLineHeight / 4;
    painter.save();
    painter.setFont(m_headerFont);
    painter.setPen(QPen(Qt::black, 0));
    painter.drawText(QRectF(0, 0, width, m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter, m_strHeader);
    painter.drawLine(QPointF(0, m_nLineHeight + quarter), QPointF(width, m_nLineHeight + quarter));
    if (!m_strFooter.isEmpty()) {
        const double footerTop = m_pageArea.bottom() - m_nLineHeight;
        painter.drawText(QRectF(0, footerTop, width, m_nLineHeight), Qt::AlignLeft | Qt::AlignVCenter, m_strFooter);
        painter.drawLine(QPointF(0, footerTop - quarter), QPointF(width, footerTop - quarter));
    }

    const double pageTop = (page - 1) * m_bodyArea.height();
    // The clip is given in page coordinates and so must be set before the translation. It keeps
    // lines of neighbouring pages out of the header and footer.
    painter.setClipRect(m_bodyArea);
    // Moves the document up so that this page's slice lands in the body area: for page 3 with a
    // body height of 1000, document height 2000 meets the top of the body.
    painter.translate(m_bodyArea.left(), m_bodyArea.top() - pageTop);
    QAbstractTextDocumentLayout::PaintContext context;
    // The layout's clip is in document coordinates, unlike the painter's clip above.
    context.clip = QRectF(0, pageTop, m_bodyArea.width(), m_bodyArea.height());
    context.palette.setColor(QPalette::Text, Qt::black);
    m_pBody->documentLayout()->draw(&painter, context);
    painter.restore();
}

bool PrintLayout::print(int from, int to) const {
    const int last = pageCount();
    // `from` is settled first because it is the lower bound for `to`. Of 10 pages, a request for 8
    // to 3 prints page 8 alone.
    from = from < 1 ? 1 : std::min(from, last);
    to = to < 1 ? last : std::clamp(to, from, last);
    QPainter painter;
    if (!painter.begin(m_pDevice))
        return false;
    for (int page = from; page <= to; ++page) {
        // Opening the painter has already begun the first sheet, so a new page is asked for only
        // between pages.
        if (page > from)
            m_pDevice->newPage();
        paintPage(painter, page);
    }
    return painter.end();
}

}  // namespace qel
