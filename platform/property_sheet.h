// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Property sheets: a dialog with tabbed pages and OK, Cancel and Apply.  A page
// copies its controls into its fields (DoDataExchange with save = true) when the
// user leaves it for another page, on Apply and on OK; Cancel copies nothing.
// A page whose controls hold invalid text refuses to be left.

#include <QDialog>
#include <QWidget>
#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);
    const QString& caption() const { return m_strCaption; }

    // Moves field values into the controls (save false) or controls into the
    // fields (save true).  Returns false when a control's text is invalid; the
    // page has then told the user and put the focus back on that control.
    virtual bool DoDataExchange(bool save) = 0;

    // Marks the page as changed, which enables the sheet's Apply button.
    void SetModified(bool changed = true);
    bool IsModified() const { return m_bModified; }

signals:
    void modifiedChanged();

private:
    QString m_strCaption;
    bool m_bModified = false;
};

class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);

    // Adds a page; the sheet does not take ownership (pages are members of the
    // sheet's subclass or live as long as it).
    void AddPage(CPropertyPage* page);
    // Fills every page from its fields, shows the sheet modally on the first
    // page and returns QDialog::Accepted (OK) or QDialog::Rejected (Cancel).
    int DoModal();

    QPushButton* applyButton() const;
    QTabWidget* tabs() const { return m_pTabs; }

private:
    void onTabChanging(int newIndex);
    // Shows the page at `index` without the checks of leaving a page.
    void showTab(int index);
    void onApply();
    void onOk();
    void updateApply();
    CPropertyPage* activePage() const;

    QTabWidget* m_pTabs;
    QDialogButtonBox* m_pButtons;
    std::vector<CPropertyPage*> m_pages;
    int m_nActive = 0;
    bool m_bSwitching = false;
};
