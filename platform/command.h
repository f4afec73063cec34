// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command routing of the document/view framework.  A command is a number (the
// resource numbers of resources/resource_ids.h); a target either handles it or
// lets the next target in the route try (active view, its document, the main
// frame, the application).  Update handlers set enabled state, check mark and
// text while the program is idle.

#include <QString>

class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    virtual ~CCmdUI() = default;
    virtual void Enable(bool on = true) { m_bEnabled = on; }
    virtual void SetCheck(int check = 1) { m_nCheck = check; }
    virtual void SetText(const QString& text) {
        m_strText = text;
        m_bTextSet = true;
    }

    int m_nID;
    bool m_bEnabled = true;
    int m_nCheck = 0;
    QString m_strText;
    bool m_bTextSet = false;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    // Returns true when this target handled the command.
    virtual bool OnCommand(int /*id*/) { return false; }
    // Returns true when this target owns the command and has updated the state.
    virtual bool OnUpdateCommand(CCmdUI& /*ui*/) { return false; }
};
