// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One QAction per command, shared by every menu and bar that shows the
// command.  Triggering an action hands its number to the registry's command
// handler; refresh() asks the state handler for every action and applies
// enabled state, check mark and text.

#include "platform/command.h"

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QAction;

class CActionRegistry final : public QObject {
    Q_OBJECT
public:
    using CommandHandler = std::function<void(int id)>;
    using StateHandler = std::function<void(CCmdUI& ui)>;

    explicit CActionRegistry(QObject* parent = nullptr);

    void setCommandHandler(CommandHandler handler) { m_onCommand = std::move(handler); }
    void setStateHandler(StateHandler handler) { m_onState = std::move(handler); }
    // Where a command's string ("prompt\ntooltip") comes from.
    void setStringSource(std::function<QString(int id)> source) { m_strings = std::move(source); }

    // The action of a command, created on first use with the prompt and the
    // tooltip of its string.
    QAction* action(int id);
    // nullptr when the command has no action yet.
    QAction* find(int id) const;
    const std::map<int, QAction*>& actions() const { return m_actions; }

    // The menu text of an item; a text with a tab shows the part after it as
    // the key in menus.  The bars use the tooltip, so the text never shows there.
    void setMenuText(int id, const QString& text);
    void setShortcuts(int id, const QList<QKeySequence>& keys);

    // Asks for and applies the state of every action.
    void refresh();
    // Asks for and applies the state of one action.
    void refresh(int id);

signals:
    void commandTriggered(int id);

private:
    void apply(QAction* action, const CCmdUI& ui);

    std::map<int, QAction*> m_actions;
    CommandHandler m_onCommand;
    StateHandler m_onState;
    std::function<QString(int)> m_strings;
};
