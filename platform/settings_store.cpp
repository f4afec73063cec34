#include "platform/settings_store.h"

#include "core/file_access.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <mutex>

namespace qel::settings {
namespace {

// Backslash-separated section names nest; QSettings nests with '/'.
QString keyPath(std::string_view section, std::string_view name) {
    QString path = QString::fromUtf8(section.data(), qsizetype(section.size()));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path += QLatin1Char('/') + QString::fromUtf8(name.data(), qsizetype(name.size()));
    // As QSettings names the key: no empty parts (a section naming a folder
    // ends in a slash).
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

// Larger than any store this program writes.
constexpr std::size_t kMaxStoreBytes = std::size_t(64) << 20;

// The store's file, where QSettings keeps the user's ini file.
QString storeFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/TRVA/Qelwright.ini");
}

// Something in the store's place that is no regular file (a FIFO, a device)
// or is far too large would block or exhaust the reader: such a store reads
// as empty, and the next write replaces it.
bool storeIsReadable() {
    const files::ReadStatus status = files::probeRegularFile(storeFile().toStdString(), kMaxStoreBytes);
    return status != files::ReadStatus::NotRegular && status != files::ReadStatus::TooLarge;
}

QSettings store() {
    if (!storeIsReadable())
        return QSettings(QDir::tempPath() + QStringLiteral("/.qel-unreadable-store/none.ini"), QSettings::IniFormat);
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TRVA"), QStringLiteral("Qelwright"));
}

std::mutex writeMutex;

// The bytes of an ini file holding `contents`, made in `folder`; empty when
// they could not be made.  Qt's ini writer puts its file in place even when a
// write came up short, so the bytes count only when a reader of a copy under
// a name of its own (Qt keeps what it read of a file name) finds `contents`.
std::string iniBytes(const QDir& folder, const QMap<QString, QVariant>& contents) {
    const QString draftPath = folder.filePath(QStringLiteral("draft.ini"));
    {
        QSettings draft(draftPath, QSettings::IniFormat);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            draft.setValue(it.key(), it.value());
        draft.sync();
        if (draft.status() != QSettings::NoError)
            return {};
    }
    const files::ReadResult bytes = files::readRegularFile(draftPath.toStdString(), kMaxStoreBytes);
    const QString checkPath = folder.filePath(QStringLiteral("check.ini"));
    if (bytes.status != files::ReadStatus::Ok || files::replaceFile(checkPath.toStdString(), bytes.bytes) != 0)
        return {};
    const QSettings check(checkPath, QSettings::IniFormat);
    if (check.status() != QSettings::NoError || check.allKeys().size() != contents.size())
        return {};
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        if (check.value(it.key()) != it.value())
            return {};
    return bytes.bytes;
}

// Stores one value and writes the file now.  The new contents are made in a
// private folder and then replace the store's file, or a link in its place,
// as a whole: a failure anywhere leaves the old file as it was.
bool put(const QString& key, const QVariant& value) {
    const std::lock_guard lock(writeMutex);
    // The lock QSettings takes to write the file keeps other programs' writes
    // out between reading the store and replacing it.
    const QString path = storeFile();
    QDir().mkpath(QFileInfo(path).path());
    QLockFile fileLock(path + QStringLiteral(".lock"));
    if (!fileLock.tryLock(5000))
        return false;
    const QSettings live = store();
    QMap<QString, QVariant> contents;
    for (const QString& name : live.allKeys())
        contents.insert(name, live.value(name));
    contents.insert(key, value);

    const QTemporaryDir scratch;
    const std::string bytes = scratch.isValid() ? iniBytes(QDir(scratch.path()), contents) : std::string();
    if (bytes.empty())
        return false;
    return files::replaceFile(path.toStdString(), bytes) == 0;
}

}  // namespace

std::int32_t readInt(std::string_view section, std::string_view name, std::int32_t defaultValue) {
    const QVariant v = store().value(keyPath(section, name));
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    // Stored as a 32-bit pattern: unsigned values above INT32_MAX read back as negative.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok, 0);
    if (!ok || n < INT32_MIN || n > qlonglong(UINT32_MAX))
        return defaultValue;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
}

std::uint64_t readUnsigned64(std::string_view section, std::string_view name, std::uint64_t defaultValue) {
    const QVariant v = store().value(keyPath(section, name));
    if (!v.isValid())
        return defaultValue;
    const QString text = v.toString().trimmed();
    bool ok = false;
    if (text.startsWith(QLatin1Char('-'))) {
        const qlonglong n = text.toLongLong(&ok, 0);
        if (!ok || n < INT32_MIN)
            return defaultValue;
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(n));
    }
    const qulonglong n = text.toULongLong(&ok, 0);
    return ok ? static_cast<std::uint64_t>(n) : defaultValue;
}

bool writeUnsigned64(std::string_view section, std::string_view name, std::uint64_t value) {
    return put(keyPath(section, name), QString::number(static_cast<qulonglong>(value)));
}

std::string readString(std::string_view section, std::string_view name, std::string_view defaultValue) {
    const QVariant v = store().value(keyPath(section, name));
    if (!v.isValid())
        return std::string(defaultValue);
    return v.toString().toStdString();
}

bool writeInt(std::string_view section, std::string_view name, std::int32_t value) {
    return put(keyPath(section, name), QString::number(value));
}

bool writeString(std::string_view section, std::string_view name, std::string_view value) {
    return put(keyPath(section, name), QString::fromUtf8(value.data(), qsizetype(value.size())));
}

std::int32_t read(const Key& key) { return readInt(key.section, key.name, key.intDefault); }
std::string readText(const Key& key) { return readString(key.section, key.name, key.stringDefault); }
bool write(const Key& key, std::int32_t value) { return writeInt(key.section, key.name, value); }
bool writeText(const Key& key, std::string_view value) { return writeString(key.section, key.name, value); }
std::uint64_t readUnsigned64(const Key& key) {
    return readUnsigned64(key.section, key.name, static_cast<std::uint32_t>(key.intDefault));
}
bool writeUnsigned64(const Key& key, std::uint64_t value) { return writeUnsigned64(key.section, key.name, value); }

Retranslation readRetranslation() {
    return reconcile(read(RetranslationNone), read(RetranslationLow), read(RetranslationDeep));
}

std::string storePath() { return storeFile().toStdString(); }

}  // namespace qel::settings
