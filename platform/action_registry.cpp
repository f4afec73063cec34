// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/action_registry.h"

#include <QAction>

// Keeps one QAction per command id, made on first request and owned by the registry, so menus and
// toolbars can share it. A triggered action reports its id by signal and then by callback. State
// flows the other way: refresh asks the state callback to fill a CCmdUI for an id, and apply
// copies it to the action.
CActionRegistry::CActionRegistry(QObject* parent) : QObject(parent) {}

QAction* CActionRegistry::find(int id) const {
    auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QAction* CActionRegistry::action(int id) {
    if (QAction* existing = find(id))
        return existing;
    auto* action = new QAction(this);
    action->setData(id);
    const QString text = m_strings ? m_strings(id) : QString();
    // The text before the first line break is the status tip, the rest the tool tip: "Opens a
    // file\nOpen" gives "Opens a file" and "Open". Without a break the index is -1, and left(-1)
    // returns the whole text.
    const auto newline = text.indexOf(QLatin1Char('\n'));
    action->setStatusTip(text.left(newline));
    const QString tip = newline < 0 ? QString() : text.mid(newline + 1);
    action->setToolTip(tip);
    action->setIconText(tip);
    // Keys belong to the whole main window, whichever pane has the focus.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, id] {
        emit commandTriggered(id);
        if (m_onCommand)
            m_onCommand(id);
    });
    m_actions.emplace(id, action);
    return action;
}

void CActionRegistry::setMenuText(int id, const QString& text) {
    QAction* item = action(id);
    item->setText(text);
    if (item->toolTip().isEmpty()) {
        QString plain = text.section(QLatin1Char('\t'), 0, 0);
        plain.remove(QLatin1Char('&'));
        item->setToolTip(plain);
        item->setIconText(plain);
    }
}

void CActionRegistry::setShortcuts(int id, const QList<QKeySequence>& keys) { action(id)->setShortcuts(keys); }

void CActionRegistry::refresh() {
    for (const auto& [id, action] : m_actions) {
        // A fresh object for each action, so nothing set for one command carries over to the next.
        CCmdUI ui(id);
        ui.m_bEnabled = true;
        if (m_onState)
            m_onState(ui);
        apply(action, ui);
    }
}

void CActionRegistry::refresh(int id) {
    QAction* item = find(id);
    // Unlike setMenuText and setShortcuts, this does not create an action for an unknown id.
    if (!item)
        return;
    CCmdUI ui(id);
    if (m_onState)
        m_onState(ui);
    apply(item, ui);
}

void CActionRegistry::apply(QAction* action, const CCmdUI& ui) {
    action->setEnabled(ui.m_bEnabled);
    // An action becomes checkable at its first nonzero check state and stays so; a later 0 then
    // clears the mark. A state other than 1, such as 2, shows as unchecked.
    if (ui.m_nCheck != 0 && !action->isCheckable())
        action->setCheckable(true);
    // setChecked does not emit triggered, so updating the state runs no command.
    if (action->isCheckable())
        action->setChecked(ui.m_nCheck == 1);
    if (ui.m_bTextSet)
        action->setText(ui.m_strText);
}
