// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Menus, the accelerator table and the toolbars as data.  The windows build
// their menu bars and bars from these tables; the texts carry the mnemonic
// ampersands and, after a tab, the key shown at the right of an item.

#include <string_view>
#include <vector>

namespace qel::res {

inline constexpr int MENU_SEPARATOR = 0;
inline constexpr int MENU_RECENT_FILES = -1;  // the list of recent workspaces

struct MenuItem {
    int id;  // command, MENU_SEPARATOR or MENU_RECENT_FILES
    const char* text;
};

struct Popup {
    const char* title;
    std::vector<MenuItem> items;
};

// The popups of menu IDR_MAINFRAME, IDR_WORKSPACE, IDR_BAR_MENU or
// IDR_TREE_MENU; empty for another number.
const std::vector<Popup>& menu(int id);

struct Accelerator {
    const char* key;  // in the portable form of key sequences, e.g. "Ctrl+W"
    int id;
};

// Accelerator table IDR_MAINFRAME.
const std::vector<Accelerator>& accelerators();

// Buttons of toolbar ID_BAR_TOOLBAR or ID_BAR_BUILD; 0 is a separator.
const std::vector<int>& toolbar(int id);

}  // namespace qel::res
