// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/editor_host.h"

#include "platform/message_box.h"

#include <QCursor>
#include <QGuiApplication>
#include <cerrno>

namespace qel {

// Default error box and wait cursor for hosts that override neither, using errno and Qt's
// application-wide cursor stack.
void EditorHost::ShowLastError() { showSystemError(errno, nullptr); }

// Qt stacks override cursors, so each 1 needs its own -1.
void EditorHost::DoWaitCursor(int code) {
    if (code == 1)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else if (code == -1 && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace qel
