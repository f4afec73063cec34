// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/find_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qel {

// Collects what to search for and hands it over as a SearchRequest, whose flags() turns the
// choices into Qt's find flags. The buttons only emit signals, so the receiver calls request() and
// replacement() to read the fields as they stand. open() sets the mode before showing the dialog,
// and request() depends on that mode. Closing with Cancel merely hides the dialog, so its texts
// and choices are there at the next open().
QTextDocument::FindFlags SearchRequest::flags() const {
    QTextDocument::FindFlags result;
    if (matchCase)
        result |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        result |= QTextDocument::FindWholeWords;
    if (backwards)
        result |= QTextDocument::FindBackward;
    return result;
}

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent),
      m_pFindEdit(new QLineEdit(this)),
      m_pReplaceLabel(new QLabel(tr("Re&place with:"), this)),
      m_pReplaceEdit(new QLineEdit(this)),
      m_pMatchCase(new QCheckBox(tr("Match &case"), this)),
      m_pWholeWord(new QCheckBox(tr("Match &whole word only"), this)),
      m_pUp(new QRadioButton(tr("&Up"), this)),
      m_pDown(new QRadioButton(tr("&Down"), this)),
      m_pFindNext(new QPushButton(tr("&Find Next"), this)),
      m_pReplace(new QPushButton(tr("&Replace"), this)),
      m_pReplaceAll(new QPushButton(tr("Replace &All"), this)) {
    auto* fields = new QFormLayout;
    auto* findLabel = new QLabel(tr("Fi&nd what:"), this);
    findLabel->setBuddy(m_pFindEdit);
    m_pReplaceLabel->setBuddy(m_pReplaceEdit);
    fields->addRow(findLabel, m_pFindEdit);
    fields->addRow(m_pReplaceLabel, m_pReplaceEdit);

    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    // The layout makes the group box the parent of both radio buttons, which keeps them exclusive
    // and lets open() hide the whole group through m_pUp.
    directionLayout->addWidget(m_pUp);
    directionLayout->addWidget(m_pDown);
    m_pDown->setChecked(true);

    auto* options = new QHBoxLayout;
    auto* checks = new QVBoxLayout;
    checks->addWidget(m_pWholeWord);
    checks->addWidget(m_pMatchCase);
    checks->addStretch();
    options->addLayout(checks);
    options->addWidget(direction);

    auto* left = new QVBoxLayout;
    left->addLayout(fields);
    left->addLayout(options);

    auto* cancel = new QPushButton(tr("Cancel"), this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_pFindNext, m_pReplace, m_pReplaceAll, cancel})
        buttons->addWidget(button);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);

    m_pFindNext->setDefault(true);
    connect(m_pFindNext, &QPushButton::clicked, this, &FindDialog::findNextRequested);
    connect(m_pReplace, &QPushButton::clicked, this, &FindDialog::replaceRequested);
    connect(m_pReplaceAll, &QPushButton::clicked, this, &FindDialog::replaceAllRequested);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    connect(m_pFindEdit, &QLineEdit::textChanged, this, &FindDialog::updateButtons);
}

void FindDialog::open(bool replaceMode, const QString& text) {
    m_bReplaceMode = replaceMode;
    setWindowTitle(replaceMode ? tr("Replace") : tr("Find"));
    m_pReplaceLabel->setVisible(replaceMode);
    m_pReplaceEdit->setVisible(replaceMode);
    m_pReplace->setVisible(replaceMode);
    m_pReplaceAll->setVisible(replaceMode);
    // Replacing always runs forwards, so the direction is only offered in Find.
    m_pUp->parentWidget()->setVisible(!replaceMode);
    // An empty text keeps the previous search in the field.
    if (!text.isEmpty())
        m_pFindEdit->setText(text);
    // Needed even after setText: textChanged is not emitted when the text stays the same.
    updateButtons();
    // Runs after the rows are shown or hidden, so the window fits the current mode.
    adjustSize();
    show();
    // The dialog may already be open behind another window, where show() alone would not bring it
    // forward.
    raise();
    activateWindow();
    m_pFindEdit->setFocus();
    m_pFindEdit->selectAll();
}

// Up stays checked while its group is hidden, so the mode is tested too: Up chosen in Find gives
// backwards as false in Replace, and true again back in Find.
SearchRequest FindDialog::request() const {
    return {m_pFindEdit->text(), m_pMatchCase->isChecked(), m_pWholeWord->isChecked(),
            !m_bReplaceMode && m_pUp->isChecked()};
}

QString FindDialog::replacement() const { return m_pReplaceEdit->text(); }

void FindDialog::updateButtons() {
    // The text is not trimmed, so a single space can be searched for.
    const bool any = !m_pFindEdit->text().isEmpty();
    for (QPushButton* button : {m_pFindNext, m_pReplace, m_pReplaceAll})
        button->setEnabled(any);
}

}  // namespace qel
