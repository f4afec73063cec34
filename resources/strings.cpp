// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/strings.h"

#include "resources/resource_ids.h"

#include <unordered_map>

namespace qel::res {
namespace {

// Turns a numeric resource id into the text shown to the user and splits command texts into their
// two halves. loadString answers the range of recent-workspace ids with one fixed text and looks
// other ids up in the map built here; promptOf and tooltipOf both go through loadString and cut
// its result at the first newline. The map is not changed once it is built, so lookups take no
// lock. An id without an entry comes out of all three functions as an empty string, not as an
// error.
const std::unordered_map<int, const char*>& table() {
    // Built on the first call, so code that runs while other static objects are being initialized
    // can already ask for texts; the language has this done once even when several threads arrive
    // together. Keys must differ in value: two ids with the same number would leave one of their
    // texts out of the map.
    static const std::unordered_map<int, const char*> strings = {
        {IDS_APP_TITLE, "Qelwright"},
        {IDS_IDLE_MESSAGE, "Ready..."},
        {IDS_DEFAULT_STAMP, "0.1b"},
        {IDS_MEMORY_FORMAT, "%lu KB"},
        // Linux has no drive letters: the free space is reported for the
        // file system that holds the current folder, named by its mount point.
        {IDS_DISK_FORMAT, "%lu KB Free on %s"},
        {IDS_DISK_UNAVAILABLE, "Unavailable"},
        {IDS_WORKSPACE_PROPERTIES, "Workspace Properties"},
        {IDS_BUILD_SETTINGS, "Build Settings"},
        {IDS_WORKSPACE_DOCUMENT,
         "\nLCProj\nLCProj\nQEL-Developer Project Files (*.qel)\n.qel\nqel.Workspace\nLCProject"},

        // Status panes.
        {ID_PANE_LINE_COL, "Line & Col"},
        {ID_PANE_STRATEGY, "Strategy"},
        {ID_PANE_CAPS, "CAP"},
        {ID_PANE_NUM, "NUM"},
        {ID_PANE_SCROLL, "SCRL"},
        {ID_PANE_DATE, "Date"},
        {ID_PANE_TIME, "Time"},

        // Commands of the program.
        {ID_EDITOR_OPEN, "Open an existing Editor-File\nOpen Editor-File"},
        {ID_EDITOR_NEW, "Create a new Editor-File\nNew Editor-File"},
        {ID_EDITOR_SAVE, "Save the active Editor-File\nSave Editor-File"},
        {ID_WORKSPACE_PROPERTIES, "Show Worrkspace Properties\nProperties"},
        {ID_COMPILE, "Compile the File\nCompile"},
        {ID_EXECUTE, "Execute the File\nExecute"},
        {ID_BUILD, "Build the Program\nBuild"},
        {ID_BUILD_SETTINGS, "Show the build settings window\nBuild Settings"},
        {ID_VIEW_BUILD_BAR, "Show or hide the buildbar\nToggle BuildBar"},
        {ID_PAUSE, "Pause the execution\nPause"},
        {ID_STOP, "Stop the execution\nStop"},
        {ID_CHECK, "Check the test file, or the tests beside the file or its program, and list the results\nCheck"},
        {ID_VIEW_RUN_ICON, "Show or hide Run-Icon\nToggle Run-Icon"},
        {ID_RUNNING_INDICATOR, "Moves if QEL is running\nRunning-indicator"},
        {ID_NEW_WORKSPACE, "Create a new Workspace\nNew Workspace"},
        {ID_OPEN_WORKSPACE, "Open an existing Workspace\nOpen Workspace"},
        {ID_CLOSE_WORKSPACE, "Close the active Workspace\nCloseWorkspace"},
        {ID_SAVE_WORKSPACE, "Save the active Workspace\nSave Workspace"},
        {ID_SAVE_WORKSPACE_AS, "Save the active Worskspace with a new name\nSave Worskspace As"},
        {ID_PRINT_SETUP, "Change the printer and printing options\nPrint Setup"},
        {ID_PRINT, "Print the active document\nPrint"},
        {ID_PRINT_PREVIEW, "Display full pages\nPrint Preview"},
        {ID_ABOUT, "Display program information, version number and copyright\nAbout"},

        // Commands whose texts are the environment's general ones.
        {ID_EXIT, "Quit Qelwright; offers to save changed workspaces\nExit"},
        {ID_EDIT_UNDO, "Take back the last change\nUndo"},
        {ID_EDIT_CUT, "Remove the selection and place it on the clipboard\nCut"},
        {ID_EDIT_COPY, "Place a copy of the selection on the clipboard\nCopy"},
        {ID_EDIT_PASTE, "Insert the clipboard's contents\nPaste"},
        {ID_EDIT_DELETE, "Delete the selection\nDelete"},
        {ID_EDIT_FIND, "Search for a text\nFind"},
        {ID_EDIT_FIND_NEXT, "Search for the next occurrence of the text\nFind Next"},
        {ID_EDIT_REPLACE, "Replace a text with another\nReplace"},
        {ID_EDIT_SELECT_ALL, "Select the whole text\nSelect All"},
        {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle Toolbar"},
        {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle Status Bar"},
        {ID_WINDOW_NEW, "Open another window on the active workspace\nNew Window"},
        {ID_WINDOW_CASCADE, "Arrange the windows overlapping\nCascade"},
        {ID_WINDOW_TILE, "Arrange the windows side by side\nTile"},
        {ID_WINDOW_ARRANGE, "Line up the minimized windows\nArrange Icons"},
        {ID_NEXT_PANE, "Move to the next pane of the window\nNext Pane"},
        {ID_PREV_PANE, "Move to the previous pane of the window\nPrevious Pane"},
        {ID_HELP_TOPICS, "Show the list of help topics\nHelp Topics"},
        {ID_HELP, "Show help on the current task\nHelp"},
        {ID_CONTEXT_HELP, "Show help on a button, menu or window you click\nContext Help"},
        {ID_DEFAULT_HELP, "Show help\nHelp"},
    };
    return strings;
}

}  // namespace

QString loadString(int id) {
    // Both ends belong to the range. It is tested before the table, so these ids need no entries,
    // and an entry for one of them would not be reached.
    if (id >= ID_RECENT_FIRST && id <= ID_RECENT_LAST)
        return QStringLiteral("Open this workspace");
    // table() returns a reference to the same static map each time, which is why this iterator may
    // be compared with end() from a second call.
    auto it = table().find(id);
    return it == table().end() ? QString() : QString::fromUtf8(it->second);
}

// A text without a newline comes back whole, so ID_PANE_CAPS gives "CAP"; ID_COMPILE gives
// "Compile the File". IDS_WORKSPACE_DOCUMENT starts with a newline, so its first section is empty.
QString promptOf(int id) { return loadString(id).section(QLatin1Char('\n'), 0, 0); }

QString tooltipOf(int id) {
    const QString text = loadString(id);
    // For "Compile the File\nCompile" the newline is at index 16 and the tooltip starts at 17.
    // Only the first newline counts; later ones stay in the result. Without a newline indexOf
    // gives -1, which must be caught here, since mid(0) would return the whole prompt as a
    // tooltip.
    const auto newline = text.indexOf(QLatin1Char('\n'));
    return newline < 0 ? QString() : text.mid(newline + 1);
}

}  // namespace qel::res
