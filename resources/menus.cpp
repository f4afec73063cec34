// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/menus.h"

#include "resources/resource_ids.h"

namespace qel::res {
namespace {

// Both markers are initialised from constants, before any code runs, so the tables below can copy
// them whenever they are first built. No command has the number 0.
const MenuItem separator{MENU_SEPARATOR, ""};
// Marks the place of the recent workspaces; the number -1 is no command. The entries themselves
// have the numbers ID_RECENT_FIRST to ID_RECENT_LAST, 16 in total.
const MenuItem recentFiles{MENU_RECENT_FILES, ""};

// Built on the first call and kept until the program ends, so the returned reference stays valid;
// the other tables here work the same way. File, View and Help partly repeat workspaceMenu(), so a
// change to a shared item has to be made in both.
const std::vector<Popup>& noWorkspaceMenu() {
    static const std::vector<Popup> popups = {
        {"&File",
         {{ID_NEW_WORKSPACE, "&New Workspace"},
          {ID_OPEN_WORKSPACE, "&Open Workspace...\tCtrl+W"},
          separator,
          {ID_PRINT_SETUP, "P&rint Setup..."},
          separator,
          recentFiles,
          separator,
          {ID_EXIT, "E&xit"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"}, {ID_VIEW_BUILD_BAR, "&BuildBar"}, {ID_VIEW_STATUS_BAR, "&Status Bar"}}},
        {"&Help", {{ID_HELP_TOPICS, "&Help Topics"}, separator, {ID_ABOUT, "&About Qelwright..."}}},
    };
    return popups;
}

// Ctrl+S belongs to Save Workspace; the plain Save of the editor file shows no key. The text after
// a tab is only a label: nothing here ties it to accelerators(), so a changed key must be changed
// in both places.
const std::vector<Popup>& workspaceMenu() {
    static const std::vector<Popup> popups = {
        {"&File",
         {{ID_EDITOR_NEW, "&New\tCtrl+N"},
          {ID_EDITOR_OPEN, "&Open...\tCtrl+O"},
          {ID_EDITOR_SAVE, "Save"},
          separator,
          {ID_NEW_WORKSPACE, "Ne&w Workspace"},
          {ID_OPEN_WORKSPACE, "Open &Workspace...\tCtrl+W"},
          {ID_CLOSE_WORKSPACE, "Close Wor&kspace"},
          separator,
          {ID_SAVE_WORKSPACE, "&Save Workspace\tCtrl+S"},
          {ID_SAVE_WORKSPACE_AS, "Save Workspace &As..."},
          separator,
          {ID_PRINT, "&Print...\tCtrl+P"},
          {ID_PRINT_PREVIEW, "Print Pre&view"},
          {ID_PRINT_SETUP, "P&rint Setup..."},
          separator,
          recentFiles,
          separator,
          {ID_EXIT, "E&xit"}}},
        {"&Edit",
         {{ID_EDIT_UNDO, "&Undo\tCtrl+Z"},
          separator,
          {ID_EDIT_CUT, "Cu&t\tCtrl+X"},
          {ID_EDIT_COPY, "&Copy\tCtrl+C"},
          {ID_EDIT_PASTE, "&Paste\tCtrl+V"},
          {ID_EDIT_DELETE, "&Delete\tDel"},
          separator,
          {ID_EDIT_FIND, "&Find..."},
          {ID_EDIT_FIND_NEXT, "Find &Next\tF3"},
          {ID_EDIT_REPLACE, "&Replace..."},
          separator,
          {ID_EDIT_SELECT_ALL, "Select &All"},
          separator,
          {ID_WORKSPACE_PROPERTIES, "Pr&operties"}}},
        {"&View",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_BUILD_BAR, "&BuildBar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          separator,
          {ID_VIEW_RUN_ICON, "Run-Icon"}}},
        {"&Insert", {{ID_INSERT_PROGRAM, "&Program"}, separator, {ID_INSERT_FILE, "F&ile into Project..."}}},
        {"&Build",
         {{ID_COMPILE, "&Compile\tF7"},
          {ID_BUILD, "&Build"},
          separator,
          {ID_EXECUTE, "E&xecute\tF5"},
          {ID_PAUSE, "&Pause"},
          {ID_STOP, "St&op"},
          separator,
          {ID_CHECK, "Chec&k Tests\tF8"},
          separator,
          {ID_BUILD_SETTINGS, "&Settings"}}},
        {"&Window",
         {{ID_WINDOW_NEW, "&New Window"},
          {ID_WINDOW_CASCADE, "&Cascade"},
          {ID_WINDOW_TILE, "&Tile"},
          {ID_WINDOW_ARRANGE, "&Arrange Icons"}}},
        {"&Help", {{ID_HELP_TOPICS, "&Help Topics"}, separator, {ID_ABOUT, "&About Qelwright..."}}},
    };
    return popups;
}

// Holds the same four items as the View popup of workspaceMenu(), including Run-Icon, which the
// menu without a workspace lacks. Keep the two lists in step.
const std::vector<Popup>& barMenu() {
    static const std::vector<Popup> popups = {
        {"Bars",
         {{ID_VIEW_TOOLBAR, "&Toolbar"},
          {ID_VIEW_BUILD_BAR, "&BuildBar"},
          {ID_VIEW_STATUS_BAR, "&Status Bar"},
          separator,
          {ID_VIEW_RUN_ICON, "Run-Icon"}}},
    };
    return popups;
}

// Uses the same command numbers as the Edit and Insert popups, so a choice here is the same
// command as there; just the texts differ, having no mnemonics or keys.
const std::vector<Popup>& treeMenu() {
    static const std::vector<Popup> popups = {
        {"Tree",
         {{ID_EDIT_CUT, "Cut"},
          {ID_INSERT_PROGRAM, "Insert Program"},
          {ID_INSERT_FILE, "Insert File into Project..."}}},
    };
    return popups;
}

}  // namespace

// Returns a reference to a shared table, so callers need not copy or free it. IDR_MAINFRAME also
// numbers a toolbar; which table it means depends on the function it is passed to.
const std::vector<Popup>& menu(int id) {
    // Static because a reference to it is returned; an unknown number thus gives an empty list and
    // needs no null check.
    static const std::vector<Popup> none;
    switch (id) {
    case IDR_MAINFRAME: return noWorkspaceMenu();
    case IDR_WORKSPACE: return workspaceMenu();
    case IDR_BAR_MENU: return barMenu();
    case IDR_TREE_MENU: return treeMenu();
    default: return none;
    }
}

// One command may have several keys: Copy answers to Ctrl+C and Ctrl+Ins, Undo to Ctrl+Z and
// Alt+Backspace. A key must stay unique, or it would stand for two commands. F1, F6 and Shift+F6
// carry commands that appear in none of the menus above, so these rows are their entry in this
// file.
const std::vector<Accelerator>& accelerators() {
    static const std::vector<Accelerator> table = {
        {"Ctrl+A", ID_EDIT_SELECT_ALL},
        {"Ctrl+C", ID_EDIT_COPY},
        {"Ctrl+N", ID_EDITOR_NEW},
        {"Ctrl+O", ID_EDITOR_OPEN},
        {"Ctrl+P", ID_PRINT},
        {"Ctrl+S", ID_SAVE_WORKSPACE},
        {"Ctrl+V", ID_EDIT_PASTE},
        {"Alt+Backspace", ID_EDIT_UNDO},
        {"Shift+Del", ID_EDIT_CUT},
        {"F1", ID_HELP},
        {"Shift+F1", ID_CONTEXT_HELP},
        {"F3", ID_EDIT_FIND_NEXT},
        {"F5", ID_EXECUTE},
        {"F6", ID_NEXT_PANE},
        {"Shift+F6", ID_PREV_PANE},
        {"F7", ID_COMPILE},
        {"F8", ID_CHECK},
        {"Ctrl+Ins", ID_EDIT_COPY},
        {"Shift+Ins", ID_EDIT_PASTE},
        {"Ctrl+W", ID_OPEN_WORKSPACE},
        {"Ctrl+X", ID_EDIT_CUT},
        {"Ctrl+Z", ID_EDIT_UNDO},
    };
    return table;
}

// A 0 splits the buttons into groups, as MENU_SEPARATOR does in the menus. Each command listed has
// a picture in icons::forCommand(); a new button needs a row there too, or its icon is null.
const std::vector<int>& toolbar(int id) {
    static const std::vector<int> standard = {
        ID_NEW_WORKSPACE, ID_OPEN_WORKSPACE, ID_SAVE_WORKSPACE, 0, ID_EDITOR_NEW, ID_EDITOR_OPEN, ID_EDITOR_SAVE,  0,
        ID_EDIT_CUT,      ID_EDIT_COPY,      ID_EDIT_PASTE,     0, ID_PRINT,      ID_ABOUT,       ID_CONTEXT_HELP,
    };
    // Four groups: compile, the run controls, the test check and the settings. ID_BUILD is in the
    // Build menu but has no button here.
    static const std::vector<int> build = {ID_COMPILE, 0,        ID_EXECUTE, ID_PAUSE,         ID_STOP,
                                           0,          ID_CHECK, 0,          ID_BUILD_SETTINGS};
    static const std::vector<int> none;
    // IDR_MAINFRAME and ID_BAR_TOOLBAR are both 128, and IDR_BUILD_BAR and ID_BAR_BUILD both 147,
    // so a bar's child identifier finds its buttons too. If one number of a pair changes, that
    // lookup falls through to the empty list.
    if (id == IDR_MAINFRAME)
        return standard;
    if (id == IDR_BUILD_BAR)
        return build;
    return none;
}

}  // namespace qel::res
