// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's Find and Replace dialog: modeless, one per editor, in either
// mode.  It only collects what to look for; the editor does the searching.

#include <QDialog>
#include <QString>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qel {

struct SearchRequest {
    QString text;
    bool matchCase = false;
    bool wholeWord = false;
    bool backwards = false;

    QTextDocument::FindFlags flags() const;
};

class FindDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FindDialog(QWidget* parent);

    // Shows the dialog in its find or replace form with `text` to look for.
    void open(bool replaceMode, const QString& text);
    SearchRequest request() const;
    QString replacement() const;

signals:
    void findNextRequested();
    void replaceRequested();
    void replaceAllRequested();

private:
    void updateButtons();

    QLineEdit* m_pFindEdit;
    QLabel* m_pReplaceLabel;
    QLineEdit* m_pReplaceEdit;
    QCheckBox* m_pMatchCase;
    QCheckBox* m_pWholeWord;
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QPushButton* m_pFindNext;
    QPushButton* m_pReplace;
    QPushButton* m_pReplaceAll;
    bool m_bReplaceMode = false;
};

}  // namespace qel
