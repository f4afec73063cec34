// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/about_dialog.h"

#include "setup/artwork.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace setup {

// Builds the about box: an icon beside three lines of text, with an OK button below that closes
// the dialog through accept(). Widgets made without a parent are adopted by the dialog once their
// layouts are attached to it.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Setup"));
    auto* icon = new QLabel;
    icon->setPixmap(iconPixmap(48));
    icon->setAlignment(Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(tr("Qelwright - Setup V1.0")));
    texts->addWidget(new QLabel(tr("Copyright (C) TRVA. All rights reserved.")));
    texts->addWidget(new QLabel(tr("Written by the Qelwright team.")));

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    // The stretch of 1 gives spare width to the texts, not the icon.
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace setup
