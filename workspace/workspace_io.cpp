// SPDX-License-Identifier: GPL-3.0-or-later
#include "workspace/workspace_io.h"

#include "core/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace qel::workspace {
namespace {

QString withPath(const char* pattern, const QString& path) {
    return QString::fromLatin1(pattern).arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString accessDenied(const QString& path) { return withPath("Access to %1 was denied.", path); }

// Far more than any list of entries a user keeps; a larger file is refused
// before it is read.
constexpr std::size_t kMaxWorkspaceBytes = std::size_t(64) << 20;

}  // namespace

std::optional<std::string> readFileBytes(const QString& path, QString& error) {
    files::ReadResult file = files::readRegularFile(QFile::encodeName(path).toStdString(), kMaxWorkspaceBytes);
    switch (file.status) {
    case files::ReadStatus::Ok: return std::move(file.bytes);
    case files::ReadStatus::NotFound: error = withPath("%1 was not found.", path); break;
    case files::ReadStatus::NotRegular:
    case files::ReadStatus::CannotOpen: error = accessDenied(path); break;
    case files::ReadStatus::TooLarge: error = QStringLiteral("Unexpected file format."); break;
    case files::ReadStatus::ReadFailed:
    case files::ReadStatus::OutOfMemory: error = QStringLiteral("Failed to open document."); break;
    }
    return std::nullopt;
}

bool replaceFile(const QString& path, const std::string& bytes, QString& error) {
    const QFileInfo info(path);
    if (info.isDir() || (info.exists() && (!info.isWritable() ||
                                           files::writeProtection(QFile::encodeName(path).toStdString()) != 0))) {
        error = accessDenied(path);
        return false;
    }
    QSaveFile file(path);
    // Never fall back to writing the old file in place.
    file.setDirectWriteFallback(false);
    // Unbuffered: a failed write must show here, not vanish in the flush at
    // commit (which would then rename a cut-off file into place).
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QFileInfo folder(info.absolutePath());
        const bool refused = file.error() == QFileDevice::PermissionsError || (folder.isDir() && !folder.isWritable());
        error = refused ? accessDenied(path) : QStringLiteral("Failed to save document.");
        return false;
    }
    const qint64 written = file.write(bytes.data(), qint64(bytes.size()));
    if (written != qint64(bytes.size()) || !file.commit()) {
        // QSaveFile removes its temporary file when it is not committed.
        error = QStringLiteral("Failed to save document.");
        return false;
    }
    return true;
}

}  // namespace qel::workspace
