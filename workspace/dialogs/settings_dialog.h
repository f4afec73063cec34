// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog of settings pages on tabs, with OK, Cancel and Apply.  It holds
// the value of every field of its pages between reading the store and
// writing it.  A page's controls are taken into those values when the user
// leaves the page for another, on Apply and on OK; Cancel takes nothing, so
// it drops only the edits made on the shown page since the last page change
// or Apply.  A page whose numbers do not read keeps the user on it.

#include "workspace/dialogs/setting_fields.h"

#include <QDialog>
#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

namespace qel {

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(const QString& caption, QWidget* parent = nullptr);

    // Adds `page` (the dialog takes it) on a tab named by its window title,
    // with the fields its controls edit.
    void addPage(QWidget* page, const std::vector<SettingField>& fields);

    // Reads every field's value, in the order of the settings table.
    void readStore();
    // Writes every field's value back, changed or not, in the same order.
    void writeStore() const;
    // The value of the field of `key`; the key must be one of the fields'.
    FieldValue& value(const settings::Key& key);

    // Shows the values in the controls and the first page, then runs the
    // dialog modally: QDialog::Accepted after OK, Rejected after Cancel.
    int exec() override;

private:
    struct Field {
        SettingField setting;
        FieldValue value;
        int page;
    };

    void watch(const SettingField& field);
    bool takePage(int page);
    void onTabChanged(int index);
    void showTab(int index);
    void onApply();
    void onOk();

    QTabWidget* m_pTabs;
    QDialogButtonBox* m_pButtons;
    QPushButton* m_pApply;
    std::vector<Field> m_fields;  // in the order of the settings table
    int m_nShownPage = 0;
    bool m_bSwitching = false;
};

}  // namespace qel
