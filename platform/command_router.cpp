// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/command_router.h"

// Walks the route in order, skips null entries and stops at the first target that returns true, so
// earlier targets shadow later ones.
bool routeCommand(const CommandRoute& route, int id) {
    for (CCmdTarget* target : route)
        if (target && target->OnCommand(id))
            return true;
    return false;
}

bool routeUpdate(const CommandRoute& route, CCmdUI& ui) {
    for (CCmdTarget* target : route)
        if (target && target->OnUpdateCommand(ui))
            return true;
    ui.Enable(false);
    return false;
}
