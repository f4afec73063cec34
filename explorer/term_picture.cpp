// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/term_picture.h"

#include "explorer/model/decoder.h"

#include <QElapsedTimer>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace qel::explorer {

namespace {

// Scene units: one tree slot, one tree level, one diagram column and row.
constexpr double kSlot = 58;
constexpr double kLevel = 56;
constexpr double kColumn = 16;
constexpr double kMargin = 24;

struct Style {
    QColor fill, border, text;
};

// There is no default case, so a compiler that checks switches can point out a kind left out here;
// the empty style after the switch serves a value without a case.
Style styleOf(ItemKind kind) {
    switch (kind) {
    case ItemKind::Abstraction: return {QColor(0xe4, 0xec, 0xff), QColor(0x35, 0x62, 0xc9), QColor(0x1c, 0x3a, 0x85)};
    case ItemKind::Application: return {QColor(0xf3, 0xf4, 0xf6), QColor(0x8a, 0x92, 0x9c), QColor(0x4a, 0x51, 0x5a)};
    case ItemKind::Variable: return {QColor(0xff, 0xf1, 0xdc), QColor(0xd9, 0x7a, 0x00), QColor(0x7a, 0x42, 0x00)};
    case ItemKind::Free: return {QColor(0xee, 0xee, 0xee), QColor(0x9e, 0x9e, 0x9e), QColor(0x42, 0x42, 0x42)};
    case ItemKind::Named: return {QColor(0xe3, 0xf3, 0xe6), QColor(0x2e, 0x7d, 0x32), QColor(0x1b, 0x5e, 0x20)};
    case ItemKind::Elided: return {QColor(0xfa, 0xfa, 0xfa), QColor(0xb0, 0xb0, 0xb0), QColor(0x75, 0x75, 0x75)};
    }
    return {};
}

const QColor kEdge(0xa7, 0xae, 0xb8);
const QColor kBinderLink(0xd9, 0x7a, 0x00, 80);
const QColor kMarked(0xff, 0xd5, 0x4f);
const QColor kBackground(0xfd, 0xfd, 0xfe);

// Turns slots and levels into scene units. Painting, hit testing and scenePosition share it, so
// what is clicked is what is drawn. An item at x 2, y 1 has its centre at 24 + 116 = 140 and 24 +
// 56 + 16 = 96; a text 40 wide gets a box of 58, a very short one 30.
QRectF treeBox(const TreeItem& item, const QFontMetricsF& metrics) {
    const QPointF centre(kMargin + item.x * kSlot, kMargin + item.y * kLevel + 16);
    if (item.kind == ItemKind::Application)
        return QRectF(centre - QPointF(11, 11), QSizeF(22, 22));
    const double width = std::max(30.0, metrics.horizontalAdvance(QString::fromStdString(item.text)) + 18);
    return QRectF(centre.x() - width / 2, centre.y() - 13, width, 26);
}

QFont pictureFont(bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

}  // namespace

TermPicture::TermPicture(QWidget* parent)
    : QWidget(parent), m_emptyText(QStringLiteral("Select a pass or a reduction to see its term.")) {
    setObjectName(QStringLiteral("TermPicture"));
    // Without tracking, move events come just while a button is held, which is what dragging
    // needs.
    setMouseTracking(false);
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
    // Qt does not clear the widget before painting, so paintEvent has to fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TermPicture::setTerm(std::shared_ptr<const TermSnapshot> term, std::vector<std::string> names,
                          std::set<std::uint32_t> marked, std::set<std::uint32_t> opened) {
    // Compared before term is moved from. The same snapshot keeps its opened subterms, tints,
    // focus and view, and just names and marks change; a new one starts afresh, so tints and focus
    // must be set after this call.
    const bool same = m_term == term;
    m_term = std::move(term);
    m_names = std::move(names);
    m_marked = std::move(marked);
    if (!same) {
        m_expanded = std::move(opened);
        m_tints.clear();
        m_focus.reset();
        m_fitPending = true;
    }
    relayout();
}

void TermPicture::setTints(Tints tints) {
    m_tints = std::move(tints);
    update();
}

// The focus can decide which nodes are laid out, so a repaint alone would not do.
void TermPicture::setFocus(std::optional<std::uint32_t> node, std::size_t readableNodes) {
    m_focus = node;
    m_readableNodes = readableNodes;
    m_fitPending = true;
    relayout();
}

// The limit itself still counts as readable: with 160, a term of 160 nodes is laid out whole and
// one of 161 around its focus.
bool TermPicture::focusedLayout() const { return m_term && m_focus && m_term->nodes.size() > m_readableNodes; }

// A tint goes before a plain mark. The pointer leads into m_tints or to a constant, so it must not
// be kept across a change of the tints.
const QColor* TermPicture::tintOf(std::uint32_t node) const {
    if (auto found = m_tints.find(node); found != m_tints.end())
        return &found->second;
    return m_marked.count(node) ? &kMarked : nullptr;
}

void TermPicture::setKind(PictureKind kind) {
    if (m_kind == kind)
        return;
    m_kind = kind;
    // A tree and a diagram of one term differ in size, so the old zoom and pan would not suit the
    // new picture.
    m_fitPending = true;
    relayout();
}

void TermPicture::setShowRenaming(bool on) {
    m_showRenaming = on;
    relayout();
}

void TermPicture::relayout() {
    // Both layouts are emptied and at most one is filled again, so nothing of the other kind or of
    // an earlier term remains.
    m_tree = {};
    m_diagram = {};
    if (m_term) {
        LayoutOptions options;
        // Names are looked up by node index, so they are used just when there is one entry for
        // each node; an empty vector means no names.
        options.names = m_names.size() == m_term->nodes.size() ? &m_names : nullptr;
        options.expanded = &m_expanded;
        options.showRenaming = m_showRenaming;
        if (focusedLayout()) {
            options.focus = m_focus;
            options.maxNodes = m_readableNodes;
        }
        if (m_kind == PictureKind::Tree)
            m_tree = layoutTree(*m_term, options);
        else
            m_diagram = layoutDiagram(*m_term, options);
    }
    // A widget without width cannot be fitted. The request then stays pending, and resizeEvent
    // carries it out.
    if (m_fitPending && width() > 0)
        fitToView();
    update();
}

// The margin counts on both sides: a tree 10 slots wide and 5 levels high takes 48 + 580 = 628 by
// 48 + 280 = 328 units.
QSizeF TermPicture::sceneSize() const {
    if (m_kind == PictureKind::Tree)
        return {2 * kMargin + m_tree.width * kSlot, 2 * kMargin + m_tree.height * kLevel};
    return {2 * kMargin + m_diagram.width * kColumn, 2 * kMargin + m_diagram.height * kColumn};
}

int TermPicture::drawnNodes() const {
    if (m_kind == PictureKind::Tree)
        return static_cast<int>(m_tree.items.size());
    return static_cast<int>(m_diagram.bars.size() + m_diagram.verticals.size() + m_diagram.links.size());
}

std::int64_t TermPicture::elidedNodes() const {
    return m_kind == PictureKind::Tree ? m_tree.elidedNodes : m_diagram.elidedNodes;
}

void TermPicture::fitToView() {
    m_fitPending = false;
    m_viewMoved = false;
    const QSizeF scene = sceneSize();
    // The tighter direction decides. A scene of 628 by 328 in a widget of 600 by 400 gives the
    // smaller of 592/628 and 370/328, about 0.94. The 30 taken from the height leave room for the
    // line at the foot.
    const double fit = std::min((width() - 8) / scene.width(), (height() - 30) / scene.height());
    // A large term is not shrunk past reading: its top is shown, the rest is
    // a pan away.
    const double readable = m_kind == PictureKind::Tree ? 0.4 : 0.6;
    if (fit >= readable) {
        // A small term is not blown up beyond 1.6. The pan centres the scene above the foot line
        // and keeps at least 4 pixels at the top.
        m_zoom = std::min(fit, 1.6);
        m_pan = QPointF((width() - scene.width() * m_zoom) / 2,
                        std::max(4.0, (height() - 22 - scene.height() * m_zoom) / 2));
    } else if (const std::optional<QPointF> focus = focusPoint()) {
        // The node the picture is about stands in the middle, a third down.
        m_zoom = readable;
        m_pan = QPointF(width() / 2.0 - focus->x() * m_zoom, (height() - 22) / 3.0 - focus->y() * m_zoom);
    } else {
        m_zoom = readable;
        // The root is centred if that moves the scene left, otherwise the left edge stays at 4. At
        // zoom 0.4 and width 600, a root at 2000 gives 300 - 800 = -500, one at 100 gives 4. For a
        // diagram rootX is chosen so that the pan comes to 0.
        const double rootX = m_kind == PictureKind::Tree && !m_tree.items.empty() ? kMargin + m_tree.items[0].x * kSlot
                                                                                  : width() / (2 * m_zoom);
        m_pan = QPointF(std::min(4.0, width() / 2.0 - rootX * m_zoom), 4);
    }
    update();
}

std::optional<QPointF> TermPicture::focusPoint() const {
    return m_focus ? scenePosition(*m_focus) : std::nullopt;
}

// Gives the middle of a node in scene units, or nothing when the layout does not show it, for
// instance because it is folded into a box; fitToView then falls back to the root.
std::optional<QPointF> TermPicture::scenePosition(std::uint32_t node) const {
    auto at = [](double x, double y) { return QPointF(kMargin + x * kColumn, kMargin + y * kColumn); };
    if (m_kind == PictureKind::Tree) {
        const QFontMetricsF metrics(pictureFont());
        for (const TreeItem& item : m_tree.items)
            if (item.node == node)
                return treeBox(item, metrics).center();
        return std::nullopt;
    }
    for (const DiagramBox& box : m_diagram.boxes)
        if (box.node == node)
            return QRectF(at(box.x, box.y), at(box.x + box.width, box.y + box.height)).center();
    // An abstraction or application of a diagram has no box of its own, so the middle of its line
    // stands for it.
    for (const auto* lines : {&m_diagram.links, &m_diagram.bars})
        for (const DiagramLine& line : *lines)
            if (line.node == node)
                return (at(line.x1, line.y1) + at(line.x2, line.y2)) / 2;
    return std::nullopt;
}

std::optional<QPointF> TermPicture::nodePosition(std::uint32_t node) const {
    const std::optional<QPointF> scene = scenePosition(node);
    return scene ? std::optional(view().map(*scene)) : std::nullopt;
}

void TermPicture::zoomBy(double factor) {
    m_viewMoved = true;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The pan uses the zoom after clamping, so at either limit the picture does not slide. With
    // centre 300, pan 100 and zoom going from 1 to 2, the pan becomes 300 - 200 * 2 = -100, and
    // scene point 200 stays at 300.
    const double next = std::clamp(m_zoom * factor, 0.02, 8.0);
    m_pan = centre - (centre - m_pan) * (next / m_zoom);
    m_zoom = next;
    update();
}

// A scene point is scaled first and then shifted, so m_pan is in widget pixels whatever the zoom.
QTransform TermPicture::view() const { return QTransform::fromTranslate(m_pan.x(), m_pan.y()).scale(m_zoom, m_zoom); }

// A picture the user has not zoomed or panned since it was fitted stays fitted.
void TermPicture::resizeEvent(QResizeEvent*) {
    // Fits here too when relayout could not, because the widget had no width yet.
    if (m_fitPending || !m_viewMoved)
        fitToView();
}

void TermPicture::paintEvent(QPaintEvent*) {
    QElapsedTimer timer;
    timer.start();
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_term) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    // The scene's transform is undone afterwards, so the line at the foot keeps its size and place
    // at any zoom.
    p.save();
    p.setTransform(view());
    paintScene(p);
    p.restore();
    // Taken before the note is drawn, as the note itself reports the time.
    m_lastDrawMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QString note = QStringLiteral("%1 nodes").arg(m_term->fullSize);
    if (!m_caption.isEmpty())
        note = m_caption + QStringLiteral(" \u00b7 ") + note;
    if (const std::int64_t elided = elidedNodes(); elided > 0)
        note += focusedLayout() ? QStringLiteral(" \u00b7 drawn around the step, %1 nodes folded into boxes").arg(elided)
                                : QStringLiteral(" \u00b7 the top is drawn, %1 nodes below are elided").arg(elided);
    note += QStringLiteral(" \u00b7 drawn in %1 ms \u00b7 %2%").arg(m_lastDrawMs, 0, 'f', 1).arg(qRound(m_zoom * 100));
    QFont font = pictureFont();
    font.setPixelSize(11);
    p.setFont(font);
    const QRect band(0, height() - 20, width(), 20);
    p.fillRect(band, QColor(255, 255, 255, 225));
    p.setPen(QColor(0x60, 0x66, 0x70));
    p.drawText(band.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, note);
}

// Draws in scene units and knows nothing of zoom, pan or background, so the exports can use it as
// well as the widget.
void TermPicture::paintScene(QPainter& p) const {
    if (m_kind == PictureKind::Tree)
        paintTree(p);
    else
        paintDiagram(p);
}

void TermPicture::paintTree(QPainter& p) const {
    const QFont font = pictureFont();
    const QFontMetricsF metrics(font);
    // One box per item in the same order, so the parent and binder indexes of the layout hold for
    // both lists.
    std::vector<QRectF> boxes;
    boxes.reserve(m_tree.items.size());
    for (const TreeItem& item : m_tree.items)
        boxes.push_back(treeBox(item, metrics));
    // Edges first, then the binder links, then the nodes over both.
    p.setPen(QPen(kEdge, 1.6));
    for (std::size_t i = 0; i < m_tree.items.size(); ++i) {
        const std::int32_t parent = m_tree.items[i].parent;
        if (parent < 0)
            continue;
        const QRectF& from = boxes[static_cast<std::size_t>(parent)];
        p.drawLine(QPointF(from.center().x(), from.bottom()), QPointF(boxes[i].center().x(), boxes[i].top()));
    }
    // Dashes cost much more to draw than plain lines; a large tree gets fainter plain links.
    const bool large = m_tree.items.size() > 1500;
    QPen link(large ? QColor(0xd9, 0x7a, 0x00, 45) : kBinderLink, 1.1, large ? Qt::SolidLine : Qt::DashLine);
    p.setPen(link);
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < m_tree.items.size(); ++i) {
        const std::int32_t binder = m_tree.items[i].binder;
        if (binder < 0)
            continue;
        const QRectF& b = boxes[static_cast<std::size_t>(binder)];
        const QPointF from(boxes[i].left(), boxes[i].center().y());
        const QPointF to(b.left(), b.center().y());
        // The farther apart the two ends, the wider the curve swings out to the left: 100 units
        // apart give 18 + 25 = 43. This helps to keep long links clear of short ones.
        const double bulge = 18 + 0.25 * std::abs(from.y() - to.y());
        QPainterPath path(from);
        path.cubicTo(from - QPointF(bulge, 0), to - QPointF(bulge, 0), to);
        p.drawPath(path);
    }
    p.setFont(font);
    for (std::size_t i = 0; i < m_tree.items.size(); ++i) {
        const TreeItem& item = m_tree.items[i];
        const Style style = styleOf(item.kind);
        const QRectF& box = boxes[i];
        // The tint is a halo 5 units wide behind the box, so the box keeps the colours of its
        // kind.
        if (const QColor* tint = tintOf(item.node)) {
            p.setPen(Qt::NoPen);
            p.setBrush(*tint);
            p.drawRoundedRect(box.adjusted(-5, -5, 5, 5), 12, 12);
        }
        QPen border(style.border, item.kind == ItemKind::Named ? 1.8 : 1.3);
        if (item.kind == ItemKind::Elided)
            border.setStyle(Qt::DashLine);
        p.setPen(border);
        p.setBrush(style.fill);
        if (item.kind == ItemKind::Application)
            p.drawEllipse(box);
        else
            p.drawRoundedRect(box, 8, 8);
        p.setPen(style.text);
        p.setFont(pictureFont(item.kind == ItemKind::Named));
        p.drawText(box, Qt::AlignCenter, QString::fromStdString(item.text));
    }
}

void TermPicture::paintDiagram(QPainter& p) const {
    auto at = [](double x, double y) { return QPointF(kMargin + x * kColumn, kMargin + y * kColumn); };
    // A marked line is drawn in its tint made deep enough to see on white.
    const auto lineColour = [this](std::uint32_t node, const QColor& plain) {
        const QColor* tint = tintOf(node);
        if (!tint)
            return plain;
        // darker(150) divides the brightness by 1.5, which suits the pale tints; the plain mark
        // has a fixed orange instead.
        return *tint == kMarked ? QColor(0xe6, 0x9f, 0x00) : tint->darker(150);
    };
    for (const DiagramLine& line : m_diagram.links) {
        p.setPen(QPen(lineColour(line.node, QColor(0x8a, 0x92, 0x9c)), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(line.x1, line.y1), at(line.x2, line.y2));
    }
    for (const DiagramLine& line : m_diagram.verticals) {
        p.setPen(QPen(lineColour(line.node, QColor(0x2b, 0x2f, 0x36)), 2.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(at(line.x1, line.y1), at(line.x2, line.y2));
    }
    for (const DiagramLine& line : m_diagram.bars) {
        p.setPen(QPen(lineColour(line.node, QColor(0x35, 0x62, 0xc9)), 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(line.x1, line.y1), at(line.x2, line.y2));
    }
    QFont font = pictureFont(true);
    font.setPixelSize(9);
    p.setFont(font);
    // Binder names beside their bars while there are few enough to read.
    if (m_diagram.bars.size() <= 400) {
        p.setPen(QColor(0x35, 0x62, 0xc9));
        // The layout must give one binder name per bar in the same order, since both are read with
        // one index.
        for (std::size_t i = 0; i < m_diagram.bars.size(); ++i) {
            const QPointF left = at(m_diagram.bars[i].x1, m_diagram.bars[i].y1);
            p.drawText(QRectF(left.x() + 1, left.y() - 13, 3 * kColumn, 11), Qt::AlignLeft | Qt::AlignBottom,
                       QString::fromStdString(m_diagram.binderNames[i].second));
        }
    }
    for (const DiagramBox& box : m_diagram.boxes) {
        const Style style = styleOf(box.kind);
        const QRectF r(at(box.x, box.y), at(box.x + box.width, box.y + box.height));
        QPen border(style.border, 1.2);
        if (box.kind == ItemKind::Elided)
            border.setStyle(Qt::DashLine);
        p.setPen(border);
        const QColor* tint = tintOf(box.node);
        // Here a tint replaces the fill, unlike the halo in the tree.
        p.setBrush(tint ? *tint : style.fill);
        p.drawRoundedRect(r, 3, 3);
        p.setPen(style.text);
        p.drawText(r, Qt::AlignCenter, QString::fromStdString(box.text));
    }
}

// Takes a point in scene units, so callers first map theirs back through view. The wide return
// type leaves -1 free for no hit beside any 32-bit node index.
std::int64_t TermPicture::hitNode(QPointF s) const {
    if (m_kind == PictureKind::Tree) {
        const QFontMetricsF metrics(pictureFont());
        for (const TreeItem& item : m_tree.items)
            if (treeBox(item, metrics).adjusted(-3, -3, 3, 3).contains(s))
                return item.node;
        return -1;
    }
    auto at = [](double x, double y) { return QPointF(kMargin + x * kColumn, kMargin + y * kColumn); };
    for (const DiagramBox& box : m_diagram.boxes)
        if (QRectF(at(box.x, box.y), at(box.x + box.width, box.y + box.height)).contains(s))
            return box.node;
    // A level bar is a rectangle without height and would contain no point, so it is widened by 4
    // units above and below. Boxes are tried first and win where the two meet.
    for (const DiagramLine& line : m_diagram.bars)
        if (QRectF(at(line.x1, line.y1) - QPointF(0, 4), at(line.x2, line.y2) + QPointF(0, 4)).contains(s))
            return line.node;
    return -1;
}

// A node's tooltip: its subterm in the notation, and its value when it has one.
bool TermPicture::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip || !m_term)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::int64_t node = hitNode(view().inverted().map(QPointF(help->pos())));
    if (node < 0) {
        // Between nodes the last tooltip is taken down; true says that the event has been dealt
        // with.
        QToolTip::hideText();
        return true;
    }
    const auto n = static_cast<std::uint32_t>(node);
    TextOptions options;
    options.showRenaming = m_showRenaming;
    options.names = m_names.size() == m_term->nodes.size() ? &m_names : nullptr;
    options.expanded = &m_expanded;
    QString text = QString::fromStdString(renderText(*m_term, options, n).text);
    // Cut to 399 characters plus the ellipsis, before the value and the hints are added, so those
    // show in full under a long term.
    if (text.size() > 400)
        text = text.left(399) + QChar(0x2026);
    if (const std::optional<std::string> value = decode(*m_term, n))
        text += QStringLiteral("\n= ") + QString::fromStdString(*value);
    if (m_hint)
        if (const QString hint = m_hint(n); !hint.isEmpty())
            text += QLatin1Char('\n') + hint;
    // A non-null names pointer means one name per node, which makes m_names[n] valid.
    if (options.names && !m_names[n].empty())
        text += m_expanded.count(n)
                    ? QStringLiteral("\n(click inside to close %1)").arg(QString::fromStdString(m_names[n]))
                    : QStringLiteral("\n(click to open)");
    QToolTip::showText(help->globalPos(), text, this);
    return true;
}

void TermPicture::wheelEvent(QWheelEvent* event) {
    m_viewMoved = true;
    // An exponent makes turns add up: a usual notch of 120 zooms by about 1.2, and the same notch
    // back undoes it. The point under the pointer stays in place.
    const double factor = std::pow(1.0015, event->angleDelta().y());
    const QPointF at = event->position();
    const double next = std::clamp(m_zoom * factor, 0.02, 8.0);
    m_pan = at - (at - m_pan) * (next / m_zoom);
    m_zoom = next;
    update();
}

void TermPicture::mousePressEvent(QMouseEvent* event) {
    m_dragFrom = event->pos();
    m_dragging = true;
    m_moved = false;
    setCursor(Qt::ClosedHandCursor);
}

void TermPicture::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging)
        return;
    const QPoint delta = event->pos() - m_dragFrom;
    // Marks the press as a drag, so the release does not count as a click, and as a move of the
    // view, so a resize no longer fits the picture.
    if (delta.manhattanLength() > 2)
        m_moved = m_viewMoved = true;
    m_pan += delta;
    m_dragFrom = event->pos();
    update();
}

void TermPicture::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
    if (m_moved || !m_term)
        return;
    const std::int64_t node = hitNode(view().inverted().map(QPointF(event->pos())));
    if (node < 0)
        return;
    const auto n = static_cast<std::uint32_t>(node);
    // The handler comes first. When it takes the click it may have put in another term, so n must
    // not be used afterwards.
    if (m_clickHandler && m_clickHandler(n))
        return;
    if (m_names.size() == m_term->nodes.size() && !m_names[n].empty() && !m_expanded.count(n)) {
        m_expanded.insert(n);
    } else {
        // Closes the innermost opened subterm around the node.
        std::int64_t inner = -1;
        // Node n lies in the subterm at e when e <= n and n is before its end. Subterms around one
        // node are nested and a deeper one starts later, so the largest index is the innermost:
        // with 2 to 20 and 5 to 9 open, a click on 7 closes 5.
        for (std::uint32_t e : m_expanded)
            if (e <= n && n < m_term->nodes[e].end)
                inner = std::max<std::int64_t>(inner, e);
        if (inner < 0)
            return;
        m_expanded.erase(static_cast<std::uint32_t>(inner));
    }
    // No fit is asked for, so zoom and pan stay while the picture changes around the click. The
    // signal follows once the new layout is in place.
    relayout();
    emit openedOrClosed();
}

bool TermPicture::exportSvg(const QString& path) const {
    const QSizeF size = sceneSize();
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(size.toSize());
    // The view box is in scene units, so the file holds the whole scene, whatever the zoom and pan
    // on screen.
    svg.setViewBox(QRectF(QPointF(0, 0), size));
    svg.setTitle(QStringLiteral("Term picture"));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    paintScene(p);
    return p.end();
}

bool TermPicture::exportPng(const QString& path) const {
    const QSizeF size = sceneSize();
    // Two pixels per unit, but at most about 16000 along the longer side: 628 by 328 becomes 1256
    // by 656, while a scene 20000 units long is scaled by 0.8.
    const double scale = std::min(2.0, 16000.0 / std::max(size.width(), size.height()));
    QImage image((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // An image that could not be allocated is null, and painting on it would give nothing.
    if (image.isNull())
        return false;
    // A new image holds undefined pixels, so it has to be filled before anything is drawn.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    paintScene(p);
    // Painting has to end before the image is saved, while the painter still refers to it.
    p.end();
    return image.save(path, "PNG");
}

}  // namespace qel::explorer
