// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/eval_line.h"

#include "platform/name_completions.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// A line edit that completes names starting with an underscore, recalls earlier terms with Up and
// Down and emits the trimmed term on Return. Typing arrives through textEdited, which ends a
// history walk and refreshes the popup; setText does not emit that signal, so stepping and
// inserting a completion disturb neither. The history is loaded from m_store for each submit and
// for each new walk, and m_walk holds the copy being walked.
bool isNameCharacter(QChar c) { return c == QLatin1Char('_') || (c.unicode() < 0x80 && c.isLetterOrNumber()); }
}  // namespace

CEvalLine::CEvalLine(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("EvalLine"));
    m_hint =
        tr("Evaluate a term with the definitions of the editor's file, e.g. _fact _3 (Return; Up and "
           "Down for earlier terms)");
    setClearButtonEnabled(false);
    // Any edit of the line ends a walk through the history.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_bWalking = false;
        updateCompletion();
    });
    m_pCompletionModel = new QStandardItemModel(this);
    m_pCompleter = new QCompleter(m_pCompletionModel, this);
    m_pCompleter->setWidget(this);
    m_pCompleter->setCompletionMode(QCompleter::PopupCompletion);
    m_pCompleter->setCaseSensitivity(Qt::CaseSensitive);
    // The prefix is matched against this role, and activated passes on its value, so the inserted
    // name does not depend on the text displayed.
    m_pCompleter->setCompletionRole(qel::kCompletionNameRole);
    connect(m_pCompleter, qOverload<const QString&>(&QCompleter::activated), this, &CEvalLine::insertCompletion);
}

void CEvalLine::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty())
        return;
    QStyleOptionFrame option;
    initStyleOption(&option);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area.adjust(textMargins().left() + 2, 0, -2, 0);  // the line's own margin beside its text
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_hint, Qt::ElideRight, area.width()));
}

// Walks left from the cursor over ASCII letters, digits and underscores. In "_fact _3" with the
// cursor at 8 it passes "3" and "_" and stops at 6, behind the space. Text right of the cursor
// plays no part.
int CEvalLine::wordStart() const {
    int start = cursorPosition();
    while (start > 0 && isNameCharacter(text().at(start - 1)))
        --start;
    return start;
}

void CEvalLine::updateCompletion() {
    const QString prefix = text().mid(wordStart(), cursorPosition() - wordStart());
    const bool offering = m_pCompleter->popup()->isVisible();
    if (!m_completions || !prefix.startsWith(QLatin1Char('_'))) {
        m_pCompleter->popup()->hide();
        return;
    }
    // Offered when "_" is typed, then filtered as the name grows.
    if (!offering && prefix != QStringLiteral("_"))
        return;
    // The names are fetched only while the popup is closed; further letters filter the same model
    // without asking m_completions again.
    if (!offering) {
        qel::fillNameCompletions(*m_pCompletionModel, m_completions(QStringLiteral("_")),
                                 qel::CompletionHints::InRowOnly);
    }
    m_pCompleter->setCompletionPrefix(prefix);
    if (m_pCompleter->completionCount() == 0) {
        m_pCompleter->popup()->hide();
        return;
    }
    // Makes the first match current, so that Return takes it without a Down first.
    m_pCompleter->popup()->setCurrentIndex(m_pCompleter->completionModel()->index(0, 0));
    m_pCompleter->complete();
}

void CEvalLine::insertCompletion(const QString& name) {
    // The start must be taken before setText, which moves the cursor to the end of the line. Only
    // the part left of the cursor is replaced; what follows it stays.
    const int start = wordStart();
    QString line = text();
    line.replace(start, cursorPosition() - start, name);
    setText(line);
    setCursorPosition(start + int(name.size()));
}

qel::EvalHistory CEvalLine::LoadHistory() const {
    return qel::EvalHistory::fromStored(m_store.load ? m_store.load() : std::string());
}

void CEvalLine::keyPressEvent(QKeyEvent* event) {
    if (m_pCompleter->popup()->isVisible()) {
        // Return on a name typed in full evaluates at once.
        const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (returnKey && m_pCompleter->currentCompletion() == m_pCompleter->completionPrefix()) {
            m_pCompleter->popup()->hide();
            submit();
            return;
        }
        // The completer offers its keys to this widget first and acts on them itself only when
        // they come back ignored. Other keys fall through, so typing goes on while the popup is
        // open.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Up:
        case Qt::Key_Down: event->ignore(); return;  // the popup takes them
        default: break;
        }
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: submit(); return;
    case Qt::Key_Up: step(true); return;
    case Qt::Key_Down: step(false); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

// A blank line ends the walk but is neither stored nor emitted. Otherwise the term is saved before
// the signal goes out, and the text stays selected so that the next typed character replaces it.
void CEvalLine::submit() {
    m_pCompleter->popup()->hide();
    const QString term = text().trimmed();
    m_bWalking = false;
    if (term.isEmpty())
        return;
    qel::EvalHistory history = LoadHistory();
    history.add(term.toStdString());
    if (m_store.save)
        m_store.save(history.stored());
    selectAll();
    emit evaluateRequested(term);
}

void CEvalLine::step(bool back) {
    // The first step loads a copy that later steps walk, until an edit or a submit ends the walk.
    // Down as the first step leaves the text as it is, because a fresh history stands at its end.
    if (!m_bWalking) {
        m_walk = LoadHistory();
        m_bWalking = true;
    }
    const std::string current = text().toStdString();
    const std::string shown = back ? m_walk.older(current) : m_walk.newer(current);
    setText(QString::fromStdString(shown));
}

void CEvalLine::PointAt(int column, int length) {
    setFocus(Qt::OtherFocusReason);
    // Columns count from 1 and selections from 0: column 7 with length 2 selects "_3" in "_fact
    // _3". A column below 1 selects from the start, and at least one character is asked for.
    setSelection(std::max(0, column - 1), std::max(1, length));
}
