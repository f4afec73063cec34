// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installation dialog: destination folder, the two options, the licence
// notices and the install and cancel buttons.

#include <QDialog>
#include <QIcon>
#include <QString>

#include <filesystem>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace setup {

class CSetupDlg final : public QDialog {
    Q_OBJECT
public:
    // sourceFolder is the folder whose files are installed.
    explicit CSetupDlg(std::filesystem::path sourceFolder, QWidget* parent = nullptr);

    QPushButton* installButton() const { return m_btnInstall; }
    QLineEdit* pathEdit() const { return m_editPath; }
    QCheckBox* programCheck() const { return m_checkProgram; }
    QCheckBox* examplesCheck() const { return m_checkExamples; }

public slots:
    void OnInstall();
    void OnAbout();

private:
    // True: controls into fields; false: fields into controls.
    void UpdateData(bool saveAndValidate);
    QLayout* createOptions();
    QWidget* createLicence();
    QLayout* createButtons();

    QPushButton* m_btnInstall = nullptr;
    QString m_strPath;
    int m_bExamples = 1;
    int m_bProgram = 1;
    QIcon m_hIcon;

    QLineEdit* m_editPath = nullptr;
    QCheckBox* m_checkProgram = nullptr;
    QCheckBox* m_checkExamples = nullptr;
    std::filesystem::path m_sourceFolder;
};

}  // namespace setup
