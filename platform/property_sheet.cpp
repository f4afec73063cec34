// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/property_sheet.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Every page is at least 212 x 95 dialog units: a quarter of the font's
// average character width across, an eighth of its height down.
constexpr int kPageWidthUnits = 212;
constexpr int kPageHeightUnits = 95;

QSize dialogUnitsToPixels(const QFontMetrics& metrics, int across, int down) {
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int averageWidth = (metrics.horizontalAdvance(alphabet) + alphabet.size() / 2) / alphabet.size();
    return {across * averageWidth / 4, down * metrics.height() / 8};
}

}  // namespace

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent) : QWidget(parent), m_strCaption(caption) {}

void CPropertyPage::SetModified(bool changed) {
    m_bModified = changed;
    emit modifiedChanged();
}

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent)
    : QDialog(parent),
      m_pTabs(new QTabWidget(this)),
      m_pButtons(
          new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(m_pButtons);
    // A sheet keeps the size its largest page needs, as a dialog does.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &CPropertySheet::onOk);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(applyButton(), &QPushButton::clicked, this, &CPropertySheet::onApply);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPropertySheet::onTabChanging);
    applyButton()->setEnabled(false);
}

QPushButton* CPropertySheet::applyButton() const { return m_pButtons->button(QDialogButtonBox::Apply); }

void CPropertySheet::AddPage(CPropertyPage* page) {
    m_pages.push_back(page);
    page->setMinimumSize(
        page->minimumSize().expandedTo(dialogUnitsToPixels(page->fontMetrics(), kPageWidthUnits, kPageHeightUnits)));
    m_pTabs->addTab(page, page->caption());
    connect(page, &CPropertyPage::modifiedChanged, this, &CPropertySheet::updateApply);
}

int CPropertySheet::DoModal() {
    for (CPropertyPage* page : m_pages) {
        page->DoDataExchange(false);
        page->SetModified(false);
    }
    showTab(0);
    m_nActive = 0;
    return exec();
}

CPropertyPage* CPropertySheet::activePage() const {
    return m_nActive >= 0 && m_nActive < int(m_pages.size()) ? m_pages[std::size_t(m_nActive)] : nullptr;
}

// Leaving a page stores its controls; invalid text keeps the user on it.
// The tab has already moved when this runs, so the page being left is shown
// again while it checks its controls: a message about them then stands over
// the page it speaks of, and the new page appears only once all is well.
void CPropertySheet::onTabChanging(int newIndex) {
    // Pages that are members of a subclass are destroyed before this sheet,
    // and their removal changes the current tab: only a shown sheet stores.
    if (m_bSwitching || !isVisible()) {
        m_nActive = newIndex;
        return;
    }
    CPropertyPage* leaving = activePage();
    if (!leaving || newIndex == m_nActive) {
        m_nActive = newIndex;
        return;
    }
    showTab(m_nActive);
    if (!leaving->DoDataExchange(true))
        return;
    showTab(newIndex);
    m_nActive = newIndex;
}

void CPropertySheet::showTab(int index) {
    m_bSwitching = true;
    m_pTabs->setCurrentIndex(index);
    m_bSwitching = false;
}

void CPropertySheet::onApply() {
    CPropertyPage* page = activePage();
    if (page && !page->DoDataExchange(true))
        return;
    for (CPropertyPage* p : m_pages)
        p->SetModified(false);
}

void CPropertySheet::onOk() {
    CPropertyPage* page = activePage();
    if (page && !page->DoDataExchange(true))
        return;
    accept();
}

void CPropertySheet::updateApply() {
    bool any = false;
    for (CPropertyPage* p : m_pages)
        any = any || p->IsModified();
    applyButton()->setEnabled(any);
}
