// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/setup_dialog.h"

#include "setup/about_dialog.h"
#include "setup/artwork.h"
#include "setup/installation.h"
#include "setup/message_box.h"
#include "setup/package_query.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace setup {
namespace {

// Builds the installation dialog and runs the installation from it. The constructor lays out the
// options, the licence notices and the buttons through three helpers, then copies the default
// field values into the controls. The install button reads the controls back into the fields,
// turns them into a request and hands it to runInstallation, whose messages appear with this
// dialog as their parent. A finished installation closes the dialog as accepted; an unfinished one
// leaves it open for another try. UpdateData uses the controls without a null check, so the
// helpers must have run before it.
class WaitCursor final {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore; the
    // destructor does that on exceptions too.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore a cursor it had never set and so pop somebody else's override.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The label is returned without a parent; it gets one when its layout is installed on a widget.
QLabel* wrappedLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// m_bProgram and m_bExamples keep their header defaults of 1, so both boxes start ticked.
CSetupDlg::CSetupDlg(std::filesystem::path sourceFolder, QWidget* parent)
    : QDialog(parent),
      m_strPath(QString::fromStdString(defaultInstallPath(nativePathStyle(), QDir::homePath().toStdString()))),
      m_hIcon(setupIcon()),
      m_sourceFolder(std::move(sourceFolder)) {
    setWindowTitle(QString::fromLatin1(kSetupCaption));
    setWindowIcon(m_hIcon);

    auto* picture = new QLabel;
    picture->setPixmap(setupPicture());
    picture->setAlignment(Qt::AlignTop | Qt::AlignRight);

    auto* top = new QHBoxLayout;
    // The stretch of 1 gives the options all the spare width, while the picture keeps its own.
    top->addLayout(createOptions(), 1);
    top->addSpacing(12);
    top->addWidget(picture);

    // This layout is installed on the dialog, so widgets in the nested layouts become the dialog's
    // children when those layouts are added.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(createLicence());
    layout->addLayout(createButtons());
    // Holds the dialog at the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The window manager owns the title bar's menu, so the about box is
    // offered on the dialog's own context menu and by a button.
    auto* about = new QAction(tr("&About Setup..."), this);
    connect(about, &QAction::triggered, this, &CSetupDlg::OnAbout);
    addAction(about);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    UpdateData(false);
}

QLayout* CSetupDlg::createOptions() {
    m_checkProgram = new QCheckBox(tr("Qelwright"));
    m_checkExamples = new QCheckBox(tr("Lambda Calculus Examples"));
    m_editPath = new QLineEdit;
    // Room for about 36 average characters: at 7 pixels each the field is at least 252 pixels
    // wide.
    m_editPath->setMinimumWidth(m_editPath->fontMetrics().averageCharWidth() * 36);

    auto* options = new QVBoxLayout;
    options->addWidget(wrappedLabel(tr("This program installs the Qelwright on your system.")));
    options->addSpacing(12);
    options->addWidget(new QLabel(tr("Please choose the installation options:")));
    options->addWidget(m_checkProgram);
    options->addWidget(m_checkExamples);
    options->addSpacing(12);
    options->addWidget(new QLabel(tr("Installation path:")));
    options->addWidget(m_editPath);
    options->addStretch(1);
    return options;
}

QWidget* CSetupDlg::createLicence() {
    auto* box = new QGroupBox(tr("Licence agreement"));
    auto* notices = new QVBoxLayout(box);
    notices->addWidget(
        wrappedLabel(tr("Qelwright is free software: you can redistribute it and/or modify it under the terms "
                        "of the GNU General Public License as published by the Free Software Foundation, either "
                        "version 3 of the License, or (at your option) any later version.")));
    notices->addWidget(
        wrappedLabel(tr("Qelwright is distributed in the hope that it will be useful, but WITHOUT ANY WARRANTY; "
                        "without even the implied warranty of MERCHANTABILITY or FITNESS FOR A PARTICULAR "
                        "PURPOSE. See the GNU General Public License for more details.")));
    notices->addWidget(
        wrappedLabel(tr("The licence's full text is in the file LICENSE that comes with Qelwright, and at "
                        "https://www.gnu.org/licenses/.")));
    return box;
}

QLayout* CSetupDlg::createButtons() {
    m_btnInstall = new QPushButton(tr("Accept license agreement and install"));
    m_btnInstall->setDefault(true);
    const int padding = m_btnInstall->fontMetrics().averageCharWidth() * 2;
    // Two average characters wider than the text needs: a hint of 230 pixels with 7-pixel
    // characters gives 244.
    m_btnInstall->setMinimumWidth(m_btnInstall->sizeHint().width() + padding);
    connect(m_btnInstall, &QPushButton::clicked, this, &CSetupDlg::OnInstall);
    auto* about = new QPushButton(tr("About..."));
    // Push buttons in a dialog are auto-default, and a focused one would take over Enter.
    // Switching that off here and on Cancel leaves Enter with the install button.
    about->setAutoDefault(false);
    connect(about, &QPushButton::clicked, this, &CSetupDlg::OnAbout);
    auto* cancel = new QPushButton(tr("Cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnInstall);
    buttons->addStretch(1);
    buttons->addWidget(about);
    buttons->addWidget(cancel);
    return buttons;
}

// Both branches cover the same three values, so a new option needs a line in each. The path is
// taken over as typed.
void CSetupDlg::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_strPath = m_editPath->text();
        m_bProgram = m_checkProgram->isChecked() ? 1 : 0;
        m_bExamples = m_checkExamples->isChecked() ? 1 : 0;
    } else {
        m_editPath->setText(m_strPath);
        m_checkProgram->setChecked(m_bProgram != 0);
        m_checkExamples->setChecked(m_bExamples != 0);
    }
}

void CSetupDlg::OnInstall() {
    // Keeps a second click from starting another installation while this one is under way.
    m_btnInstall->setEnabled(false);
    UpdateData(true);
    {
        // Lives until the end of the inner block, so the pointer is normal again before the button
        // is enabled.
        WaitCursor wait;
        InstallRequest request;
        request.path = m_strPath.toStdString();
        request.programFiles = m_bProgram != 0;
        request.exampleFiles = m_bExamples != 0;
        request.sourceFolder = m_sourceFolder;
        request.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
        request.packageOf = packageOwning;
        const auto show = [this](const SetupMessage& message) { showSetupMessage(message, this); };
        const InstallOutcome outcome = runInstallation(request, show);
        if (outcome.finished) {
            // The path comes from the outcome, not from the typed text, and is put into the field
            // before the closing message appears.
            m_strPath = QString::fromStdString(outcome.path);
            UpdateData(false);
            show(outcome.closing);
            accept();
        }
    }
    // Also reached after accept(), which hides the dialog but does not end this function.
    m_btnInstall->setEnabled(true);
}

void CSetupDlg::OnAbout() {
    // exec() returns only once the box is closed, so a local object lives long enough, and its
    // destructor takes it off this dialog's list of children.
    CAboutDlg about(this);
    about.exec();
}

}  // namespace setup
