#include "console/eval_line.h"

#include <QKeyEvent>

CEvalLine::CEvalLine(QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("EvalLine"));
    setPlaceholderText(tr("Evaluate a term with the definitions of the editor's file, e.g. _fact _3 (Return; Up and "
                          "Down for earlier terms)"));
    setClearButtonEnabled(false);
    // Any edit of the line ends a walk through the history.
    connect(this, &QLineEdit::textEdited, this, [this] { m_bWalking = false; });
}

qel::EvalHistory CEvalLine::LoadHistory() const {
    return qel::EvalHistory::fromStored(m_store.load ? m_store.load() : std::string());
}

void CEvalLine::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: submit(); return;
    case Qt::Key_Up: step(true); return;
    case Qt::Key_Down: step(false); return;
    default: QLineEdit::keyPressEvent(event);
    }
}

void CEvalLine::submit() {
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
    setSelection(std::max(0, column - 1), std::max(1, length));
}
