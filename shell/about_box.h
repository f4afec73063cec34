// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: version, build stamp, total physical memory and the free
// space of the file system that holds the current folder.

#include <QDialog>
#include <cstdint>
#include <optional>

class QLabel;

namespace qel {
// "%lu KB" of the memory in bytes.
QString memoryText(std::uint64_t bytes);
// "%lu KB Free on %s" of the available bytes and the mount point; "Unavailable" without a figure.
QString diskText(std::optional<std::uint64_t> availableBytes, const QString& mountPoint);
// The machine's total physical memory in bytes; nullopt when unknown.
std::optional<std::uint64_t> physicalMemoryBytes();
}  // namespace qel

class CAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit CAboutBox(QWidget* parent = nullptr);
    QLabel* BuildLabel() const { return m_pBuild; }
    QLabel* MemoryLabel() const { return m_pMemory; }
    QLabel* DiskLabel() const { return m_pDisk; }

private:
    void OnInitDialog();

    QLabel* m_pBuild = nullptr;
    QLabel* m_pMemory = nullptr;
    QLabel* m_pDisk = nullptr;
};
