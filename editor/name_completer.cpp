// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/name_completer.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QStandardItemModel>

namespace qel {

namespace {
// The item role that holds the name a row completes to.
constexpr int kNameRole = Qt::UserRole + 1;
}  // namespace

NameCompleter::NameCompleter(QWidget* widget, Hints hints, int rows)
    : QObject(widget), m_pCompleter(new QCompleter(this)), m_pModel(new QStandardItemModel(this)), m_hints(hints) {
    m_pCompleter->setModel(m_pModel);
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
        auto* item = new QStandardItem(name + QStringLiteral("    ") + hint.section(QLatin1Char('\n'), 0, 0));
        item->setData(name, kNameRole);
        if (m_hints == Hints::AlsoAsToolTip)
            item->setToolTip(QStringLiteral("<pre>%1</pre>").arg(hint.toHtmlEscaped()));
        m_pModel->appendRow(item);
    }
}

void NameCompleter::Update(const QString& prefix, bool explicitRequest, const Names& names, const QRect& area) {
    const bool offering = IsShown();
    if (!names || !prefix.startsWith(QLatin1Char('_'))) {
        Hide();
        return;
    }
    if (!offering && !explicitRequest && prefix != QStringLiteral("_"))
        return;
    if (!offering)
        Fill(names(QStringLiteral("_")));
    m_pCompleter->setCompletionPrefix(prefix);
    if (m_pCompleter->completionCount() == 0) {
        Hide();
        return;
    }
    m_pCompleter->popup()->setCurrentIndex(m_pCompleter->completionModel()->index(0, 0));
    if (area.isEmpty())
        m_pCompleter->complete();
    else
        m_pCompleter->complete(area);
}

void NameCompleter::Hide() { m_pCompleter->popup()->hide(); }

bool NameCompleter::IsShown() const { return m_pCompleter->popup()->isVisible(); }

NameCompleter::Key NameCompleter::HandleKey(QKeyEvent* event) {
    if (!IsShown())
        return Key::NotForTheList;
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    case Qt::Key_Down: event->ignore(); return Key::TakenByTheList;
    default: return Key::NotForTheList;
    }
}

}  // namespace qel
