// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/about_box.h"

#include "resources/icons/icons.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"
#include "shell/qel_app.h"

#include <unistd.h>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QVBoxLayout>

namespace qel {

// Formats system figures as text, and builds and fills the about box that shows them. Byte counts
// are divided by 1024 and rounded down, so 2047 bytes show as 1, and the result replaces a
// placeholder in a string resource. The constructor creates the labels with provisional text and
// then calls OnInitDialog, which needs them to exist and overwrites the build, memory and disk
// labels. The figures are read once, during construction, so an open box does not follow later
// changes.
QString memoryText(std::uint64_t bytes) {
    return res::loadString(res::IDS_MEMORY_FORMAT).replace(QLatin1String("%lu"), QString::number(bytes / 1024));
}

QString diskText(std::optional<std::uint64_t> availableBytes, const QString& mountPoint) {
    if (!availableBytes)
        return res::loadString(res::IDS_DISK_UNAVAILABLE);
    // The number is filled in before the mount point, so a mount point that itself contains %lu
    // stays as it is. 1536000 bytes give 1500.
    return res::loadString(res::IDS_DISK_FORMAT)
        .replace(QLatin1String("%lu"), QString::number(*availableBytes / 1024))
        .replace(QLatin1String("%s"), mountPoint);
}

// Multiplies the page count by the page size: 4194304 pages of 4096 bytes make 17179869184 bytes.
std::optional<std::uint64_t> physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf answers -1 on failure, which must be caught here because the unsigned cast below
    // would turn it into a huge number.
    if (pages <= 0 || pageSize <= 0)
        return std::nullopt;
    // Both factors are widened first, so the product is formed in 64 bits even where long has 32.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace qel

CAboutBox::CAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Qelwright"));
    setObjectName(QStringLiteral("AboutBox%1").arg(qel::res::IDD_ABOUT));

    auto* icon = new QLabel;
    icon->setPixmap(qel::icons::application().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Qelwright Version 1.0"));
    QFont titleFont = title->font();
    // Scaled from the label's default font, so the title follows the user's font size: 10 points
    // become 13.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    m_pBuild = new QLabel(QStringLiteral("Build:"));
    m_pBuild->setObjectName(QStringLiteral("Control%1").arg(qel::res::IDC_ABOUT_BUILD));
    // Lets the user select the build stamp with the mouse in order to copy it.
    m_pBuild->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* authors =
        new QLabel(QStringLiteral("Written by the Qelwright developers\n"
                                  "Artwork drawn for Qelwright"));
    auto* copyright = new QLabel(QStringLiteral("Copyright \u00a9 2026 The Qelwright developers"));
    QFont smaller = copyright->font();
    smaller.setPointSizeF(smaller.pointSizeF() * 0.9);
    copyright->setFont(smaller);

    auto* text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(m_pBuild);
    text->addSpacing(8);
    text->addWidget(authors);
    text->addWidget(copyright);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(text, 1);

    auto* system = new QGroupBox(QStringLiteral("Systeminformation"));
    auto* systemLayout = new QFormLayout(system);
    m_pMemory = new QLabel(QStringLiteral("physical Mem"));
    m_pMemory->setObjectName(QStringLiteral("Control%1").arg(qel::res::IDC_ABOUT_MEMORY));
    m_pDisk = new QLabel(QStringLiteral("Diskspace"));
    m_pDisk->setObjectName(QStringLiteral("Control%1").arg(qel::res::IDC_ABOUT_DISK));
    systemLayout->addRow(QStringLiteral("total phy. Mem."), m_pMemory);
    systemLayout->addRow(QStringLiteral("Diskspace available"), m_pDisk);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->addLayout(top);
    layout->addSpacing(10);
    layout->addWidget(system);
    layout->addWidget(buttons);
    setMinimumWidth(420);
    // Ties the box to its layout's size hint, so it adapts when OnInitDialog puts longer texts
    // into the labels.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    OnInitDialog();
}

void CAboutBox::OnInitDialog() {
    const auto memory = qel::physicalMemoryBytes();
    // Memory shares the disk line's text for an unknown figure.
    m_pMemory->setText(memory ? qel::memoryText(*memory) : qel::res::loadString(qel::res::IDS_DISK_UNAVAILABLE));
    // Without an application object the default stamp is shown, so the box can be built on its
    // own.
    const QString stamp =
        CQelApp::instance() ? CQelApp::instance()->GetBuildStamp() : qel::res::loadString(qel::res::IDS_DEFAULT_STAMP);
    m_pBuild->setText(QStringLiteral("Build: ") + stamp);
    QStorageInfo storage(QDir::currentPath());
    // bytesAvailable() is signed and negative when unknown, so it is tested before the cast to
    // unsigned.
    const bool known = storage.isValid() && storage.isReady() && storage.bytesAvailable() >= 0;
    m_pDisk->setText(
        qel::diskText(known ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(storage.bytesAvailable()))
                            : std::nullopt,
                      storage.rootPath()));
}
