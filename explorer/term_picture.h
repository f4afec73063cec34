// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A term drawn as a tree or as a lambda diagram.  The wheel zooms (about the
// pointer), dragging pans, a click on a named box opens it (another click on
// a node inside closes it again), and the picture can be written to SVG or
// PNG.  Large terms show their top part; the corner says what is elided and
// how long the drawing took.

#include "explorer/model/term_layout.h"
#include "explorer/model/term_text.h"

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class QPainter;

namespace qel::explorer {

enum class PictureKind { Tree, Diagram };

class TermPicture final : public QWidget {
    Q_OBJECT
public:
    explicit TermPicture(QWidget* parent = nullptr);

    // `names` from markNames (may be empty: nothing is named); `marked`
    // holds nodes drawn highlighted; `opened`, named subterms shown whole
    // when the term is new.
    void setTerm(std::shared_ptr<const TermSnapshot> term, std::vector<std::string> names,
                 std::set<std::uint32_t> marked = {}, std::set<std::uint32_t> opened = {});
    // Nodes drawn on a colour of their own (over `marked`), until the next
    // term.
    using Tints = std::unordered_map<std::uint32_t, QColor>;
    void setTints(Tints tints);
    // The node the picture is about: a term too large to read whole shows
    // that node's neighbourhood, centred (see LayoutOptions::focus).
    void setFocus(std::optional<std::uint32_t> node, std::size_t readableNodes);
    // Decides what a click on a node does before the picture opens or closes
    // a named box: true when it has dealt with the click.
    void setClickHandler(std::function<bool(std::uint32_t)> handler) { m_clickHandler = std::move(handler); }
    // A line added to a node's tooltip (empty: none).
    void setHint(std::function<QString(std::uint32_t)> hint) { m_hint = std::move(hint); }
    // A word in front of the picture's note at its foot ("Before").
    void setCaption(const QString& caption) {
        m_caption = caption;
        update();
    }
    // What the picture says while it has no term.
    void setEmptyText(const QString& text) {
        m_emptyText = text;
        update();
    }
    void setKind(PictureKind kind);
    PictureKind kind() const { return m_kind; }
    void setShowRenaming(bool on);
    void fitToView();
    void zoomBy(double factor);

    bool exportSvg(const QString& path) const;
    bool exportPng(const QString& path) const;

    // Nodes drawn, nodes elided and the last drawing's time in milliseconds.
    int drawnNodes() const;
    std::int64_t elidedNodes() const;
    double lastDrawMs() const { return m_lastDrawMs; }
    // Paints the picture at scale 1 into `painter` (export and benchmarks).
    void paintScene(QPainter& painter) const;
    QSizeF sceneSize() const;
    // Where a node is drawn, in the widget's coordinates; none when it is not.
    std::optional<QPointF> nodePosition(std::uint32_t node) const;
    // The named subterms opened by clicks.
    const std::set<std::uint32_t>& opened() const { return m_expanded; }
    const std::shared_ptr<const TermSnapshot>& term() const { return m_term; }

signals:
    void openedOrClosed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void paintTree(QPainter& p) const;
    void paintDiagram(QPainter& p) const;
    std::int64_t hitNode(QPointF scenePoint) const;
    QTransform view() const;
    const QColor* tintOf(std::uint32_t node) const;
    std::optional<QPointF> focusPoint() const;
    bool focusedLayout() const;
    std::optional<QPointF> scenePosition(std::uint32_t node) const;

    std::shared_ptr<const TermSnapshot> m_term;
    std::vector<std::string> m_names;
    std::set<std::uint32_t> m_marked;
    std::set<std::uint32_t> m_expanded;
    Tints m_tints;
    std::optional<std::uint32_t> m_focus;
    std::size_t m_readableNodes = 0;
    std::function<bool(std::uint32_t)> m_clickHandler;
    std::function<QString(std::uint32_t)> m_hint;
    QString m_emptyText;
    QString m_caption;
    PictureKind m_kind = PictureKind::Tree;
    bool m_showRenaming = false;
    TreeLayout m_tree;
    DiagramLayout m_diagram;
    double m_zoom = 1;
    QPointF m_pan;
    bool m_fitPending = true;
    bool m_viewMoved = false;  // zoomed or panned since the last fit
    QPoint m_dragFrom;
    bool m_dragging = false;
    bool m_moved = false;
    mutable double m_lastDrawMs = 0;
};

}  // namespace qel::explorer
