// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panes of the main window's status bar, for the views that write into
// them (the editor's line and column and status message).  Pane indexes: 0
// message, 1 line and column, 2 strategy, 3 CAP, 4 NUM, 5 SCRL, 6 date, 7 time.

#include <QString>

class CStatusPanes {
public:
    CStatusPanes();
    virtual ~CStatusPanes();
    CStatusPanes(const CStatusPanes&) = delete;
    CStatusPanes& operator=(const CStatusPanes&) = delete;

    // Sets a pane's text; the pane takes the text's width.  Pane 1 with the
    // text " " (or empty) shrinks to nothing and loses its border.
    virtual void SetPaneText(int index, const QString& text) = 0;
    virtual QString GetPaneText(int index) const = 0;

    // The main window's panes, or nullptr when there is none.
    static CStatusPanes* instance();
};

namespace qel {
// Convenience forms that do nothing without a main window (user-interface thread only).
void setStatusPaneText(int index, const QString& text);
QString statusPaneText(int index);
}  // namespace qel
