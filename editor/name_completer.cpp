// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/name_completer.h"

#include <QCompleter>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

namespace qel {

namespace {
// The item role that holds the name a row completes to.
constexpr int kNameRole = Qt::UserRole + 1;

// Rows with room above and below the text, so that the underscore that
// begins every name is drawn whole, also on the selected row.
class RoomyRows final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The 4 pixels are added to the taller of the two heights: a row hint of 16 with a font
        // height of 18 gives 22.
        return {size.width(), std::max(size.height(), option.fontMetrics.height()) + 4};
    }
};

// The list: the names in one column, their definitions aligned in the next.
QTreeView* makePopup() {
    auto* view = new QTreeView;
    view->setObjectName(QStringLiteral("NameCompletions"));
    view->setAccessibleName(QStringLiteral("Definition names"));
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setTextElideMode(Qt::ElideMiddle);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return view;
}
}  // namespace

// Sets up an empty two-column list once; the rows come later from Fill(). The completer matches
// against kNameRole in column 0, so the hints in column 1 play no part in the search.
NameCompleter::NameCompleter(QWidget* widget, Hints hints, int rows)
    : QObject(widget), m_pCompleter(new QCompleter(this)), m_pModel(new QStandardItemModel(this)), m_hints(hints) {
    m_pCompleter->setModel(m_pModel);
    QTreeView* popup = makePopup();
    m_pCompleter->setPopup(popup);
    // After setPopup, which gives the list a delegate of its own.
    popup->setItemDelegate(new RoomyRows(popup));
    m_pCompleter->setCompletionColumn(0);
    m_pCompleter->setWidget(widget);
    m_pCompleter->setCompletionMode(QCompleter::PopupCompletion);
    m_pCompleter->setCaseSensitivity(Qt::CaseSensitive);
    m_pCompleter->setCompletionRole(kNameRole);
    m_pCompleter->setMaxVisibleItems(rows);
    connect(m_pCompleter, qOverload<const QString&>(&QCompleter::activated), this, &NameCompleter::chosen);
}

void NameCompleter::Fill(const QList<QPair<QString, QString>>& names) {
    m_pModel->clear();
    for (const auto& [name, hint] : names) {
        auto* nameItem = new QStandardItem(name);
        nameItem->setData(name, kNameRole);
        // Just the hint's first line goes into the row, which keeps the rows equally high, as
        // setUniformRowHeights() requires.
        auto* hintItem = new QStandardItem(hint.section(QLatin1Char('\n'), 0, 0));
        hintItem->setForeground(m_pCompleter->popup()->palette().brush(QPalette::Disabled, QPalette::Text));
        // The <pre> tag keeps the hint's line breaks but makes the tooltip rich text, so the hint
        // must be escaped or a "<" in it would be read as markup.
        if (m_hints == Hints::AlsoAsToolTip)
            for (QStandardItem* item : {nameItem, hintItem})
                item->setToolTip(QStringLiteral("<pre>%1</pre>").arg(hint.toHtmlEscaped()));
        m_pModel->appendRow({nameItem, hintItem});
    }
}

// Opens, narrows or hides the list to suit the prefix. An empty names function or a prefix without
// a leading underscore hides it.
void NameCompleter::Update(const QString& prefix, bool explicitRequest, const Names& names, const QRect& area) {
    const bool offering = IsShown();
    if (!names || !prefix.startsWith(QLatin1Char('_'))) {
        Hide();
        return;
    }
    // A closed list opens unasked just for a lone "_". With "_ab" already typed it stays closed
    // until it is explicitly requested.
    if (!offering && !explicitRequest && prefix != QStringLiteral("_"))
        return;
    // The names are fetched once per opening, for "_" and not for the prefix, so going back from
    // "_ab" to "_a" can widen the list without another fetch.
    if (!offering)
        Fill(names(QStringLiteral("_")));
    m_pCompleter->setCompletionPrefix(prefix);
    if (m_pCompleter->completionCount() == 0) {
        Hide();
        return;
    }
    m_pCompleter->popup()->setCurrentIndex(m_pCompleter->completionModel()->index(0, 0));
    // Without an area QCompleter places the popup by the widget itself; otherwise it opens at the
    // given rectangle.
    if (area.isEmpty())
        m_pCompleter->complete();
    else
        m_pCompleter->complete(area);
}

void NameCompleter::Hide() { m_pCompleter->popup()->hide(); }

bool NameCompleter::IsShown() const { return m_pCompleter->popup()->isVisible(); }

// Tells the caller whether a key belongs to the open list; with the list hidden no key does.
NameCompleter::Key NameCompleter::HandleKey(QKeyEvent* event) {
    if (!IsShown())
        return Key::NotForTheList;
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // When the current completion equals the typed prefix there is nothing left to insert, so
    // Return closes the list and the caller learns why.
    if (returnKey && m_pCompleter->currentCompletion() == m_pCompleter->completionPrefix()) {
        Hide();
        return Key::NameTypedInFull;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    // An ignored event is left for QCompleter, whose filter on the popup then moves the selection,
    // completes or closes. Accepting it here would stop that.
    case Qt::Key_Down: event->ignore(); return Key::TakenByTheList;
    default: return Key::NotForTheList;
    }
}

}  // namespace qel
