// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/pass_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace qel::explorer {

namespace {
const QColor kSize(0x35, 0x62, 0xc9);
const QColor kReductions(0xf0, 0xa2, 0x3b);

// Shortens axis labels by whole-number division, which cuts off and doesn't round: 9,999 stays as
// it is, 19,999 becomes "19k" and 12,345,678 becomes "12M".
QString compact(std::int64_t value) {
    if (value >= 10'000'000)
        return QStringLiteral("%1M").arg(value / 1'000'000);
    if (value >= 10'000)
        return QStringLiteral("%1k").arg(value / 1000);
    return QString::number(value);
}
}  // namespace

PassChart::PassChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PassChart"));
    setAccessibleName(QStringLiteral("Pass chart"));
    setAccessibleDescription(QStringLiteral("Term size and reductions of each pass"));
    setMinimumHeight(110);
    setToolTip(
        QStringLiteral("Term size after each pass (line) and reductions in it (bars); click a pass to select it"));
}

// The selection is kept as it is; if it lies beyond the new list, painting leaves out the
// highlight.
void PassChart::setPasses(std::vector<PassPoint> passes) {
    m_passes = std::move(passes);
    update();
}

// Takes an index from 0. Values outside the list, such as -1, are accepted and show no selection.
void PassChart::setSelected(int pass) {
    m_selected = pass;
    update();
}

// Leaves 46 pixels at each side and 22 above and below for labels. The lower bound of 10 keeps the
// slot width positive in a very small widget, which passAt divides by.
QRectF PassChart::plotArea() const { return QRectF(46, 22, std::max(10, width() - 92), std::max(10, height() - 44)); }

// Gives the pass whose slot contains x, or -1 without passes. At width 400 with 4 passes the area
// starts at 46 and a slot is 77 wide, so x = 200 gives 2, the third pass. Clicks in the margins
// count for the first or last pass.
int PassChart::passAt(double x) const {
    if (m_passes.empty())
        return -1;
    const QRectF area = plotArea();
    const double slot = area.width() / static_cast<double>(m_passes.size());
    return std::clamp(static_cast<int>((x - area.left()) / slot), 0, static_cast<int>(m_passes.size()) - 1);
}

// Only reports the pass; the highlight doesn't change until setSelected is called.
void PassChart::mousePressEvent(QMouseEvent* event) {
    const int pass = passAt(event->position().x());
    if (pass >= 0)
        emit passClicked(pass);
}

void PassChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    const QRectF area = plotArea();
    p.setPen(QColor(0xe3, 0xe6, 0xea));
    for (int i = 0; i <= 4; ++i) {
        const double y = area.top() + area.height() * i / 4;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // Must return before the slot width is worked out, which divides by the number of passes.
    if (m_passes.empty()) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("No run recorded yet"));
        return;
    }
    // Starting at 1 avoids division by zero when all values are 0. Size and reductions each have
    // their own maximum, so the heights of line and bars can't be compared with each other.
    std::int64_t maxSize = 1, maxReductions = 1;
    for (const PassPoint& point : m_passes) {
        maxSize = std::max(maxSize, point.termSize);
        maxReductions = std::max(maxReductions, point.reductions);
    }
    const double slot = area.width() / static_cast<double>(m_passes.size());
    // Painted before the bars and the line so that it lies behind them.
    if (m_selected >= 0 && m_selected < static_cast<int>(m_passes.size()))
        p.fillRect(QRectF(area.left() + slot * m_selected, area.top(), slot, area.height()), QColor(0xff, 0xf4, 0xc4));
    p.setPen(Qt::NoPen);
    p.setBrush(kReductions);
    for (std::size_t i = 0; i < m_passes.size(); ++i) {
        const double h =
            area.height() * static_cast<double>(m_passes[i].reductions) / static_cast<double>(maxReductions);
        // The gap is 18% of the slot, at most 6 pixels: a slot of 10 gives a bar of 6.4, a slot of
        // 77 one of 65. Very narrow slots still get a bar 1 pixel wide.
        const double inset = std::min(slot * 0.18, 6.0);
        p.drawRoundedRect(QRectF(area.left() + slot * i + inset, area.bottom() - h, std::max(1.0, slot - 2 * inset), h),
                          2, 2);
    }
    QPainterPath line;
    for (std::size_t i = 0; i < m_passes.size(); ++i) {
        // Points sit in the middle of their slots, above the bars. Widget y grows downwards, so
        // heights are taken off the bottom edge.
        const QPointF point(area.left() + slot * (i + 0.5),
                            area.bottom() - area.height() * static_cast<double>(m_passes[i].termSize) / maxSize);
        if (i == 0)
            line.moveTo(point);
        else
            line.lineTo(point);
    }
    // Without clearing the brush, the open path would be filled with the bars' colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kSize, 2.2));
    p.drawPath(line);
    // With more passes the dots would crowd the line, so it is drawn alone.
    if (m_passes.size() <= 60) {
        p.setBrush(Qt::white);
        for (std::size_t i = 0; i < m_passes.size(); ++i)
            p.drawEllipse(QPointF(area.left() + slot * (i + 0.5),
                                  area.bottom() - area.height() * static_cast<double>(m_passes[i].termSize) / maxSize),
                          2.8, 2.8);
    }
    // Axes: size on the left, reductions on the right, passes below.
    p.setPen(kSize);
    // The box is 14 pixels high and starts 7 above the grid line, which centres the label on it.
    p.drawText(QRectF(0, area.top() - 7, area.left() - 6, 14), Qt::AlignRight | Qt::AlignVCenter, compact(maxSize));
    p.drawText(QRectF(0, area.bottom() - 7, area.left() - 6, 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("0"));
    p.drawText(QRectF(8, 2, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("\u2014 term size"));
    p.setPen(QColor(0xc0, 0x72, 0x10));
    p.drawText(QRectF(area.right() + 6, area.top() - 7, 40, 14), Qt::AlignLeft | Qt::AlignVCenter,
               compact(maxReductions));
    p.drawText(QRectF(width() - 128, 2, 120, 16), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("\u25ae reductions"));
    p.setPen(QColor(0x60, 0x66, 0x70));
    // Passes are counted from 1 for the reader, while the indices used for selection and clicks
    // start at 0.
    p.drawText(QRectF(area.left(), area.bottom() + 3, area.width(), 16), Qt::AlignCenter,
               QStringLiteral("pass 1 \u2013 %1").arg(m_passes.size()));
}

}  // namespace qel::explorer
