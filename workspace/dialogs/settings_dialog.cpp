// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/dialogs/settings_dialog.h"

#include "platform/message_box.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qel {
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

bool sameKey(const settings::Key& a, const settings::Key& b) {
    return std::strcmp(a.section, b.section) == 0 && std::strcmp(a.name, b.name) == 0;
}

std::size_t tablePosition(const settings::Key& key) {
    const auto& keys = settings::allKeys;
    return std::size_t(std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return sameKey(k, key); }) -
                       keys.begin());
}

}  // namespace

SettingsDialog::SettingsDialog(const QString& caption, QWidget* parent)
    : QDialog(parent),
      m_pTabs(new QTabWidget(this)),
      m_pButtons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this)),
      m_pApply(m_pButtons->button(QDialogButtonBox::Apply)) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pTabs);
    layout->addWidget(m_pButtons);
    // The dialog keeps the size its largest page needs.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &SettingsDialog::onOk);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pApply, &QPushButton::clicked, this, &SettingsDialog::onApply);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &SettingsDialog::onTabChanged);
    m_pApply->setEnabled(false);
}

void SettingsDialog::addPage(QWidget* page, const std::vector<SettingField>& fields) {
    page->setMinimumSize(
        page->minimumSize().expandedTo(dialogUnitsToPixels(page->fontMetrics(), kPageWidthUnits, kPageHeightUnits)));
    const int index = m_pTabs->addTab(page, page->windowTitle());
    for (const SettingField& field : fields) {
        watch(field);
        m_fields.push_back({field, {}, index});
    }
    std::stable_sort(m_fields.begin(), m_fields.end(), [](const Field& a, const Field& b) {
        return tablePosition(*a.setting.key) < tablePosition(*b.setting.key);
    });
}

// Every click and every edit of a field's control enables Apply.
void SettingsDialog::watch(const SettingField& field) {
    const auto changed = [this] { m_pApply->setEnabled(true); };
    if (auto* button = qobject_cast<QAbstractButton*>(field.control))
        connect(button, &QAbstractButton::clicked, this, changed);
    else if (auto* edit = qobject_cast<QLineEdit*>(field.control))
        connect(edit, &QLineEdit::textEdited, this, changed);
}

void SettingsDialog::readStore() {
    for (Field& field : m_fields)
        field.value = readField(field.setting);
}

void SettingsDialog::writeStore() const {
    for (const Field& field : m_fields)
        writeField(field.setting, field.value);
}

FieldValue& SettingsDialog::value(const settings::Key& key) {
    for (Field& field : m_fields)
        if (sameKey(*field.setting.key, key))
            return field.value;
    throw std::out_of_range(std::string("no field for the setting ") + key.name);
}

int SettingsDialog::exec() {
    for (const Field& field : m_fields)
        showField(field.setting, field.value);
    m_pApply->setEnabled(false);
    showTab(0);
    m_nShownPage = 0;
    return QDialog::exec();
}

// Takes every control of `page`, or, when a number does not read, nothing:
// the user is told and the focus goes back to that number.
bool SettingsDialog::takePage(int page) {
    std::vector<FieldValue> taken;
    for (const Field& field : m_fields) {
        if (field.page != page)
            continue;
        taken.push_back(field.value);
        if (!takeField(field.setting, taken.back())) {
            showMessage(QStringLiteral("Please enter a positive integer."), MessageIcon::Warning);
            if (auto* edit = qobject_cast<QLineEdit*>(field.setting.control)) {
                edit->setFocus();
                edit->selectAll();
            }
            return false;
        }
    }
    auto next = taken.begin();
    for (Field& field : m_fields)
        if (field.page == page)
            field.value = *next++;
    return true;
}

// The tab has already moved when this runs, so the page being left is shown
// again while its controls are taken: a message about them then stands over
// the page it speaks of, and the new page appears only once all is well.
void SettingsDialog::onTabChanged(int index) {
    // Pages are removed while the dialog is destroyed, which moves the tab
    // too: only a shown dialog takes a page.
    if (m_bSwitching || !isVisible() || index == m_nShownPage) {
        m_nShownPage = index;
        return;
    }
    showTab(m_nShownPage);
    if (!takePage(m_nShownPage))
        return;
    showTab(index);
    m_nShownPage = index;
}

void SettingsDialog::showTab(int index) {
    m_bSwitching = true;
    m_pTabs->setCurrentIndex(index);
    m_bSwitching = false;
}

void SettingsDialog::onApply() {
    if (takePage(m_nShownPage))
        m_pApply->setEnabled(false);
}

void SettingsDialog::onOk() {
    if (takePage(m_nShownPage))
        accept();
}

}  // namespace qel
