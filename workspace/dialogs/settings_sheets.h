// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Build Settings dialog (command 32790) and the Workspace Properties
// dialog (command 32784), and the commands that show them.

#include "workspace/dialogs/settings_dialog.h"

#include <functional>

class CBuildSettings final : public qel::SettingsDialog {
    Q_OBJECT
public:
    explicit CBuildSettings(QWidget* parent = nullptr);
};

class CProjectOptionSheet final : public qel::SettingsDialog {
    Q_OBJECT
public:
    explicit CProjectOptionSheet(QWidget* parent = nullptr);
};

namespace qel {

// Reads the settings into the dialog, shows it, writes every value back after
// OK or Cancel, then calls refreshStrategy (the status bar's strategy pane).
void runBuildSettings(QWidget* parent, const std::function<void()>& refreshStrategy);
void runProjectOptions(QWidget* parent);

}  // namespace qel
