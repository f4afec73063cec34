#include "workspace/workspace_io.h"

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

}  // namespace

std::optional<std::string> readFileBytes(const QString& path, QString& error) {
    const QFileInfo info(path);
    if (!info.exists()) {
        error = withPath("%1 was not found.", path);
        return std::nullopt;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        error = file.error() == QFileDevice::PermissionsError || info.isDir() || !info.isReadable()
                    ? accessDenied(path)
                    : QStringLiteral("Failed to open document.");
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Failed to open document.");
        return std::nullopt;
    }
    return bytes.toStdString();
}

bool replaceFile(const QString& path, const std::string& bytes, QString& error) {
    const QFileInfo info(path);
    if (info.isDir() || (info.exists() && !info.isWritable())) {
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
