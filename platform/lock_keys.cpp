// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/lock_keys.h"

#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
#include <QGuiApplication>

namespace qel {

LockKeys readLockKeys() {
    LockKeys keys;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display())
        return keys;
    unsigned int state = 0;
    if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) != Success)
        return keys;
    // The core keyboard's indicators: bit 0 Caps Lock, bit 1 Num Lock, bit 2 Scroll Lock.
    keys.caps = (state & 1u) != 0;
    keys.num = (state & 2u) != 0;
    keys.scroll = (state & 4u) != 0;
    return keys;
}

}  // namespace qel
