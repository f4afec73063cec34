// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A term as text in the step view: subterms on colours of their own (the
// redex, where its variable occurs, the argument, its copies), declarations
// by their names, and the redexes clickable.  Hovering a redex underlines
// it; a click on it says which one.  A long text is cut to the part around
// the node it is about.

#include "explorer/model/term_text.h"

#include <QColor>
#include <QTextBrowser>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qel::explorer {

struct TextMark {
    std::uint32_t node;
    QColor background;
    bool headOnly = false;  // an abstraction's "(~x." or an application's parentheses, not the whole subterm
};

class StepText final : public QTextBrowser {
    Q_OBJECT
public:
    // The most characters shown: a longer text shows the part around its
    // focus, cut with "…".
    static constexpr int kMostCharacters = 4000;

    explicit StepText(QWidget* parent = nullptr);

    // Shows `term` with `marks` applied in order (a later one over an
    // earlier); `focus` is the node the text is about.
    void showTerm(std::shared_ptr<const TermSnapshot> term, const TextOptions& options,
                  const std::vector<TextMark>& marks, std::uint32_t focus);
    void clearTerm(const QString& note);
    // The redex a click on a node would contract, if any; none: nothing in
    // the text is clickable.
    void setPicker(std::function<std::optional<std::uint32_t>(std::uint32_t)> picker) { m_picker = std::move(picker); }

    // The innermost node shown at a position of the text, if any.
    std::optional<std::uint32_t> nodeAt(int position) const;
    // The position where a node's text begins; -1 when it is not shown.
    int positionOf(std::uint32_t node) const;
    const QString& shownText() const { return m_shown; }

signals:
    void redexClicked(std::uint32_t redex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int characterAt(const QPoint& viewportPoint) const;
    std::optional<std::uint32_t> redexAt(const QPoint& viewportPoint) const;
    void highlight(std::optional<std::uint32_t> redex);
    // A node's span in the text shown, in characters; empty when cut off.
    std::pair<int, int> shownSpan(std::uint32_t node) const;

    std::shared_ptr<const TermSnapshot> m_term;
    std::vector<std::pair<int, int>> m_spans;  // per node, in characters of the whole text
    QString m_shown;
    int m_cutStart = 0;  // where the text shown begins in the whole text
    int m_cutLength = 0;
    int m_lead = 0;      // characters in front of it (the "…")
    std::function<std::optional<std::uint32_t>(std::uint32_t)> m_picker;
    std::optional<std::uint32_t> m_hovered;
    QPoint m_pressedAt;
};

}  // namespace qel::explorer
