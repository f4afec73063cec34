// SPDX-License-Identifier: GPL-3.0-or-later
#include "explorer/step_list.h"

#include "explorer/model/term_text.h"

#include <QColor>
#include <QFont>

namespace qel::explorer {

namespace {

constexpr int kRedexCharacters = 56;
const QColor kHandColour(0xa1, 0x5c, 0x00);

// A subterm's text with the names its snapshot's labels carry (cheap, unlike
// finding every declaration in it).
std::string subtermText(const TermSnapshot& term, std::uint32_t node) {
    return renderText(term, {}, node).text;
}

}  // namespace

QString shortText(const std::string& text, int most) {
    QString out = QString::fromStdString(text);
    // The ellipsis takes one of the `most` places: at 56, a text of 56 units stays whole and one
    // of 57 becomes 55 units and the ellipsis.
    if (out.size() > most)
        out = out.left(most - 1) + QChar(0x2026);
    return out;
}

StepList::StepList(QObject* parent) : QAbstractListModel(parent) {}

// The cached texts are keyed by step number alone, so step 3 of the last session would lend its
// text to step 3 of the new one if they were kept.
void StepList::setSession(const StepSession* session) {
    beginResetModel();
    m_session = session;
    m_texts.clear();
    endResetModel();
}

void StepList::changed() {
    beginResetModel();
    // A step undone by Back may be taken again differently.
    const std::uint64_t taken = m_session ? m_session->stepsTaken() : 0;
    // Texts up to the current count stay. With five steps cached and one Back, the text of step 5
    // goes here; if this call were put off until another step was taken, the count would be 5
    // again and the stale text would survive.
    std::erase_if(m_texts, [taken](const auto& entry) { return entry.first > taken; });
    endResetModel();
}

int StepList::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_session)
        return 0;
    // The extra row is there even before the first step, so nextRow() is 0 for a fresh session and
    // -1 without one.
    return int(m_session->history().size()) + 1;
}

const StepRecord* StepList::recordAt(int row) const {
    if (!m_session || row < 0 || row >= int(m_session->history().size()))
        return nullptr;
    return &m_session->history()[std::size_t(row)];
}

QString StepList::redexText(const StepRecord& record) const {
    // Views ask for data() at every repaint, so a redex is rendered once and kept. It is read from
    // the term before the step, where the redex still stands.
    auto found = m_texts.find(record.number);
    if (found == m_texts.end())
        found = m_texts.emplace(record.number, shortText(subtermText(*record.before, record.marks.redex),
                                                         kRedexCharacters))
                    .first;
    return found->second;
}

QString StepList::nextText() const {
    if (m_session->normalForm())
        return tr("normal form after %1 step(s)").arg(m_session->stepsTaken());
    if (!m_session->cannotStep().empty())
        return tr("cannot be stepped");
    // Only a session that can step gets here, which front() relies on.
    const std::string redex = subtermText(m_session->current(), m_session->redexes().front());
    return tr("%1. next: %2").arg(m_session->stepsTaken() + 1).arg(shortText(redex, kRedexCharacters));
}

QVariant StepList::data(const QModelIndex& index, int role) const {
    if (!m_session || !index.isValid())
        return {};
    const StepRecord* record = recordAt(index.row());
    if (!record) {
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return nextText();
        if (role == Qt::FontRole) {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return tr("%1. %2%3")
            .arg(record->number)
            .arg(redexText(*record))
            .arg(record->handChosen ? tr("  \u00b7 by hand") : QString());
    case Qt::ToolTipRole:
        if (!record->handChosen)
            return tr("Step %1: the leftmost-outermost redex").arg(record->number);
        return record->leftmost ? tr("Step %1: chosen by hand, the leftmost-outermost redex").arg(record->number)
                                : tr("Step %1: %2").arg(record->number).arg(QString(StepSession::kNotLeftmostNote));
    case Qt::ForegroundRole:
        // A hand-chosen step that was the leftmost-outermost one anyway keeps the usual colour.
        if (record->handChosen && !record->leftmost)
            return kHandColour;
        return {};
    default: return {};
    }
}

}  // namespace qel::explorer
