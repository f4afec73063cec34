// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/eval_line.h"

#include "editor/language_text.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Rows of the list of names (QCompleter's own default).
constexpr int kCompletionRows = 7;
}  // namespace

CEvalLine::CEvalLine(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("EvalLine"));
    m_hint =
        tr("Evaluate a term with the definitions of the editor's file, e.g. _fact _3, or type define _name = "
           "term (Return; Up and Down for earlier lines; :help)");
    setClearButtonEnabled(false);
    // Any edit of the line ends a walk through the history.
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Qt does not emit textEdited for setText, so the lines that step() puts in leave the walk
        // running.
        m_bWalking = false;
        updateCompletion();
    });
    m_pCompleter = new qel::NameCompleter(this, qel::NameCompleter::Hints::InRowOnly, kCompletionRows);
    connect(m_pCompleter, &qel::NameCompleter::chosen, this, &CEvalLine::insertCompletion);
}

void CEvalLine::paintEvent(QPaintEvent* event) {
    // The base class paints the empty field first, so the hint is drawn on top of it.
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

// Walks left from the caret over name characters; with "_fact _th" and the caret at 9 it stops
// after the space and gives 6.
int CEvalLine::wordStart() const {
    int start = cursorPosition();
    while (start > 0 && qel::isNameCharacter(text().at(start - 1)))
        --start;
    return start;
}

void CEvalLine::updateCompletion() {
    m_pCompleter->Update(text().mid(wordStart(), cursorPosition() - wordStart()), false, m_completions);
}

// Replaces only what lies between the word's start and the caret: "_fa _3" with the caret at 3 and
// the name "_fact" becomes "_fact _3", with the caret at 5.
void CEvalLine::insertCompletion(const QString& name) {
    const int start = wordStart();
    QString line = text();
    line.replace(start, cursorPosition() - start, name);
    setText(line);
    // setText leaves the caret at the end of the line, so it is put back behind the name.
    setCursorPosition(start + int(name.size()));
}

qel::EvalHistory CEvalLine::LoadHistory() const {
    return qel::EvalHistory::fromStored(m_store.load ? m_store.load() : std::string());
}

// The completer sees each key first; Return, Up and Down submit or walk the history only when it
// leaves them alone.
void CEvalLine::keyPressEvent(QKeyEvent* event) {
    switch (m_pCompleter->HandleKey(event)) {
    case qel::NameCompleter::Key::TakenByTheList: return;
    case qel::NameCompleter::Key::NameTypedInFull: submit(); return;  // Return on a full name evaluates at once
    case qel::NameCompleter::Key::NotForTheList: break;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: submit(); return;
    case Qt::Key_Up: step(true); return;
    case Qt::Key_Down: step(false); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void CEvalLine::submit() {
    m_pCompleter->Hide();
    const QString term = text().trimmed();
    m_bWalking = false;
    if (term.isEmpty())
        return;
    // Read afresh rather than taken from m_walk, so the term is added to what the store holds now.
    qel::EvalHistory history = LoadHistory();
    history.add(term.toStdString());
    if (m_store.save)
        m_store.save(history.stored());
    // The evaluated term stays visible, but the next character typed replaces it.
    selectAll();
    emit evaluateRequested(term);
}

void CEvalLine::step(bool back) {
    if (!m_bWalking) {
        // The first step takes a copy of the history; later steps move within that copy until an
        // edit or a submit ends the walk.
        m_walk = LoadHistory();
        m_bWalking = true;
    }
    const std::string current = text().toStdString();
    const std::string shown = back ? m_walk.older(current) : m_walk.newer(current);
    setText(QString::fromStdString(shown));
}

void CEvalLine::PointAt(int column, int length) {
    setFocus(Qt::OtherFocusReason);
    // Columns count from 1 and selections from 0, so column 7 starts at 6; a length of 0 still
    // selects one character to show the place.
    setSelection(std::max(0, column - 1), std::max(1, length));
}
