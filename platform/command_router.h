// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command routing: a command number travels along a route of targets (the
// active view, its document, the document's framework commands, the frame, the
// main frame, the application) until one handles it.  State requests travel
// the same way; a command that no target owns is disabled.

#include "platform/command.h"

#include <functional>
#include <vector>

using CommandRoute = std::vector<CCmdTarget*>;

// Returns true when a target of the route handled the command.
bool routeCommand(const CommandRoute& route, int id);

// Asks the route for the state of ui.m_nID; when no target owns the command,
// ui is disabled.  Returns true when a target owned it.
bool routeUpdate(const CommandRoute& route, CCmdUI& ui);

// A target made of two functions, for handlers that are not classes of their own.
class CFunctionTarget final : public CCmdTarget {
public:
    using Handler = std::function<bool(int)>;
    using Updater = std::function<bool(CCmdUI&)>;
    CFunctionTarget(Handler handler, Updater updater) : m_handler(std::move(handler)), m_updater(std::move(updater)) {}
    bool OnCommand(int id) override { return m_handler && m_handler(id); }
    bool OnUpdateCommand(CCmdUI& ui) override { return m_updater && m_updater(ui); }

private:
    Handler m_handler;
    Updater m_updater;
};
