// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pages of the Build Settings and Workspace Properties dialogs: plain
// widgets that lay out their controls and name, through fields(), the
// settings those controls edit.  The controls carry their resource numbers
// as object names; a page's window title is its tab's caption.

#include "workspace/dialogs/setting_fields.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLineEdit;

class CBuildSettingsPage1 final : public QWidget {
    Q_OBJECT
public:
    explicit CBuildSettingsPage1(QWidget* parent = nullptr);
    std::vector<qel::SettingField> fields() const;

private:
    QCheckBox* m_pSwap;
    QCheckBox* m_pUseLast;
};

class CBuildSettingsPage2 final : public QWidget {
    Q_OBJECT
public:
    explicit CBuildSettingsPage2(QWidget* parent = nullptr);
    std::vector<qel::SettingField> fields() const;

private:
    QCheckBox* m_pOptimize;
    QCheckBox* m_pVerbose;
    QCheckBox* m_pNoWarnings;
    QCheckBox* m_pFCCode;
    QLineEdit* m_pLibraryPath;
};

class CBuildSettingsPage3 final : public QWidget {
    Q_OBJECT
public:
    explicit CBuildSettingsPage3(QWidget* parent = nullptr);
    std::vector<qel::SettingField> fields() const;

private:
    std::vector<qel::SettingField> m_strategies;
    std::vector<qel::SettingField> m_retranslations;
    QCheckBox* m_pDebugPrint = nullptr;
    QCheckBox* m_pShowRenaming = nullptr;
    QCheckBox* m_pOutputFile = nullptr;
    QLineEdit* m_pMaxSteps = nullptr;
    QLineEdit* m_pMaxObjects = nullptr;
};

class CProjectOptionPage1 final : public QWidget {
    Q_OBJECT
public:
    explicit CProjectOptionPage1(QWidget* parent = nullptr);
    std::vector<qel::SettingField> fields() const;

private:
    QCheckBox* m_pAutoLoad;
    QCheckBox* m_pSplash;
};

// No settings of its own.
class CProjectOptionPage2 final : public QWidget {
    Q_OBJECT
public:
    explicit CProjectOptionPage2(QWidget* parent = nullptr);
};
