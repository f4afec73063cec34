// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers of the environment's resource set: commands, strings, menus,
// toolbars, icons, bitmaps, dialogs, status panes and bar identifiers.  Every
// subsystem names a command or a text by these numbers.

namespace qel::res {

// Commands of the File menus.
inline constexpr int ID_NEW_WORKSPACE = 57600;
inline constexpr int ID_OPEN_WORKSPACE = 57601;
inline constexpr int ID_CLOSE_WORKSPACE = 57602;
inline constexpr int ID_SAVE_WORKSPACE = 57603;
inline constexpr int ID_SAVE_WORKSPACE_AS = 57604;
inline constexpr int ID_PRINT_SETUP = 57606;
inline constexpr int ID_PRINT = 57607;
inline constexpr int ID_PRINT_PREVIEW = 57609;
inline constexpr int ID_RECENT_FIRST = 57616;  // recent workspaces 57616 .. 57631
inline constexpr int ID_RECENT_LAST = 57631;
inline constexpr int ID_EXIT = 57665;
inline constexpr int ID_EDITOR_NEW = 32774;
inline constexpr int ID_EDITOR_OPEN = 32773;
inline constexpr int ID_EDITOR_SAVE = 32775;

// Edit menu.
inline constexpr int ID_EDIT_DELETE = 57632;
inline constexpr int ID_EDIT_COPY = 57634;
inline constexpr int ID_EDIT_CUT = 57635;
inline constexpr int ID_EDIT_FIND = 57636;
inline constexpr int ID_EDIT_PASTE = 57637;
inline constexpr int ID_EDIT_FIND_NEXT = 57640;
inline constexpr int ID_EDIT_REPLACE = 57641;
inline constexpr int ID_EDIT_SELECT_ALL = 57642;
inline constexpr int ID_EDIT_UNDO = 57643;
inline constexpr int ID_WORKSPACE_PROPERTIES = 32784;

// View menu; the bar toggles carry the child identifier of their bar.
inline constexpr int ID_VIEW_TOOLBAR = 59392;
inline constexpr int ID_VIEW_STATUS_BAR = 59393;
inline constexpr int ID_VIEW_BUILD_BAR = 32794;
inline constexpr int ID_VIEW_RUN_ICON = 120;

// Insert menu.
inline constexpr int ID_INSERT_FILE = 32771;
inline constexpr int ID_INSERT_PROGRAM = 32772;

// Build menu.
inline constexpr int ID_COMPILE = 32785;
inline constexpr int ID_BUILD = 32789;
inline constexpr int ID_EXECUTE = 32788;
inline constexpr int ID_PAUSE = 32805;
inline constexpr int ID_STOP = 32807;
inline constexpr int ID_CHECK = 32808;  // NOLINT(readability-identifier-naming): named as the set
inline constexpr int ID_BUILD_SETTINGS = 32790;

// Window menu.
inline constexpr int ID_WINDOW_NEW = 57648;
inline constexpr int ID_WINDOW_ARRANGE = 57649;
inline constexpr int ID_WINDOW_CASCADE = 57650;
inline constexpr int ID_WINDOW_TILE = 57651;
inline constexpr int ID_NEXT_PANE = 57680;
inline constexpr int ID_PREV_PANE = 57681;

// Help.
inline constexpr int ID_ABOUT = 57664;
inline constexpr int ID_HELP_TOPICS = 57667;
inline constexpr int ID_CONTEXT_HELP = 57669;
inline constexpr int ID_HELP = 57670;
inline constexpr int ID_DEFAULT_HELP = 57671;

// The run indicator's buttons.
inline constexpr int ID_RUNNING_INDICATOR = 61449;

// Strings.
inline constexpr int IDS_APP_TITLE = 57344;      // "Qelwright"
inline constexpr int IDS_IDLE_MESSAGE = 57345;   // "Ready..."
inline constexpr int IDS_DEFAULT_STAMP = 61447;  // "0.1b"
inline constexpr int IDS_MEMORY_FORMAT = 105;    // "%lu KB"
inline constexpr int IDS_DISK_FORMAT = 106;
inline constexpr int IDS_DISK_UNAVAILABLE = 107;  // "Unavailable"
inline constexpr int IDS_WORKSPACE_PROPERTIES = 108;
inline constexpr int IDS_BUILD_SETTINGS = 113;
inline constexpr int IDS_WORKSPACE_DOCUMENT = 129;  // the workspace template's document string

// Status bar panes: identifiers (index in the bar in the comment).
inline constexpr int ID_PANE_MESSAGE = 0;     // 0
inline constexpr int ID_PANE_LINE_COL = 111;  // 1 "Line & Col"
inline constexpr int ID_PANE_STRATEGY = 121;  // 2 "Strategy"
inline constexpr int ID_PANE_CAPS = 59137;    // 3 "CAP"
inline constexpr int ID_PANE_NUM = 59138;     // 4 "NUM"
inline constexpr int ID_PANE_SCROLL = 59139;  // 5 "SCRL"
inline constexpr int ID_PANE_DATE = 102;      // 6 "Date"
inline constexpr int ID_PANE_TIME = 103;      // 7 "Time"
inline constexpr int PANE_MESSAGE = 0;
inline constexpr int PANE_LINE_COL = 1;
inline constexpr int PANE_STRATEGY = 2;
inline constexpr int PANE_CAPS = 3;
inline constexpr int PANE_NUM = 4;
inline constexpr int PANE_SCROLL = 5;
inline constexpr int PANE_DATE = 6;
inline constexpr int PANE_TIME = 7;
inline constexpr int PANE_COUNT = 8;

// Menus, accelerator table and toolbars.
inline constexpr int IDR_MAINFRAME = 128;  // menu without workspace, accelerators, icon, toolbar
inline constexpr int IDR_WORKSPACE = 129;  // menu while a workspace is active
inline constexpr int IDR_BAR_MENU = 149;   // context menu of the bars
inline constexpr int IDR_TREE_MENU = 165;  // context menu of the workspace tree
inline constexpr int IDR_BUILD_BAR = 147;

// Child identifiers of the main frame's bars.
inline constexpr int ID_BAR_STATUS = 59393;
inline constexpr int ID_BAR_RUN = 120;
inline constexpr int ID_BAR_TOOLBAR = 128;
inline constexpr int ID_BAR_BUILD = 147;
inline constexpr int ID_STATUS_TIMER = 4096;  // 30-second refresh of the status panes
inline constexpr int STATUS_TIMER_PERIOD_MS = 30000;

// Child frame.
inline constexpr int ID_FIRST_PANE = 59648;

// Icons and bitmaps.
inline constexpr int IDI_APPLICATION = 128;
inline constexpr int IDI_TREE_ROOT = 133;
inline constexpr int IDI_FOLDER_CLOSED = 134;
inline constexpr int IDI_FOLDER_OPEN = 135;
inline constexpr int IDI_FILE = 136;
inline constexpr int IDI_DEFINITION = 150;
inline constexpr int IDI_RUN_IDLE = 156;
inline constexpr int IDI_RUN_FIRST_FRAME = 157;  // 157 .. 164
inline constexpr int IDI_RUN_PAUSED = 165;
inline constexpr int IDB_SPLASH = 104;  // 520 x 317
inline constexpr int SPLASH_WIDTH = 520;
inline constexpr int SPLASH_HEIGHT = 317;
inline constexpr int SPLASH_MS = 2100;

// Dialogs and their controls.
inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDC_ABOUT_BUILD = 61448;
inline constexpr int IDC_ABOUT_MEMORY = 1015;
inline constexpr int IDC_ABOUT_DISK = 1014;
inline constexpr int IDD_WORKSPACE_GENERAL = 109;
inline constexpr int IDD_WORKSPACE_ADVANCED = 110;
inline constexpr int IDD_TREE_FORM = 131;
inline constexpr int IDD_BUILD_GENERAL = 114;
inline constexpr int IDD_BUILD_COMPILER = 115;
inline constexpr int IDD_BUILD_INTERPRETER = 153;

// The compiler runner's end-of-compile notice to the editor.
inline constexpr int WM_COMPILER_DONE = 1141;

}  // namespace qel::res
