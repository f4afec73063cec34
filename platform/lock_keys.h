// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// State of the Caps Lock, Num Lock and Scroll Lock keys for the status bar's
// indicators.  All false when the windowing system does not tell.

namespace qel {
struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};
LockKeys readLockKeys();
}  // namespace qel
