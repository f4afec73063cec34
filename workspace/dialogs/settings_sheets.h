// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Build Settings sheet (command 32790) and the Workspace Properties sheet
// (command 32784), and the commands that show them.

#include "workspace/dialogs/settings_pages.h"

#include <functional>

class CBuildSettings final : public CPropertySheet {
    Q_OBJECT
public:
    explicit CBuildSettings(QWidget* parent = nullptr);
    CBuildSettingsPage1 m_page1;
    CBuildSettingsPage2 m_page2;
    CBuildSettingsPage3 m_page3;
};

class CProjectOptionSheet final : public CPropertySheet {
    Q_OBJECT
public:
    explicit CProjectOptionSheet(QWidget* parent = nullptr);
    CProjectOptionPage1 m_page1;
    CProjectOptionPage2 m_page2;
};

namespace qel {

// Reads the settings into the sheet, shows it, writes every value back after
// OK or Cancel, then calls refreshStrategy (the status bar's strategy pane).
void runBuildSettings(QWidget* parent, const std::function<void()>& refreshStrategy);
void runProjectOptions(QWidget* parent);

}  // namespace qel
