// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings_store.h"

#include "core/file_access.h"
#include "platform/message_box.h"
#include "platform/settings_ini.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>

namespace qel::settings {
namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

std::mutex writeMutex;

// What the store holds now, as bytes; empty when it reads as empty.
std::string currentBytes(const std::string& path) {
    files::ReadResult file = files::readRegularFile(path, kMaxStoreBytes);
    return file.status == files::ReadStatus::Ok ? std::move(file.bytes) : std::string();
}

// True when `after` reads as `before` with `key` set to `value` and nothing
// else changed.
bool holdsTheChange(const std::string& before, const std::string& after, const std::string& key,
                    const std::string& value) {
    IniValues expected = parseIni(before);
    expected[key] = value;
    return parseIni(after) == expected;
}

std::string cannotMake(const QString& scratch, QString& reason) {
    reason = QStringLiteral(
                 "its new contents did not come out whole in the temporary folder %1 "
                 "(a full disk or a file size limit?)")
                 .arg(scratch);
    return {};
}

// The bytes of the store with `key` set to `value`, made by the ini writer
// in `folder` from a copy of `old`: every value, of whatever kind, is carried
// over as it was, and the file is written anew in key order.  Empty, with the
// reason, when they could not be made.  The bytes count only when the store's
// reader finds in them the old contents with the change: the writer puts its
// file in place even when a write came up short.
std::string changedBytes(const files::PrivateFolder& folder, const std::string& old, const std::string& key,
                         const QString& value, QString& reason) {
    const std::string oldPath = folder.filePath("old.ini");
    const std::string draftPath = folder.filePath("draft.ini");
    const QString scratch = QString::fromStdString(folder.path());
    if (const int error = files::replaceFile(oldPath, old); error != 0) {
        reason = QStringLiteral("%1 (in the temporary folder %2)")
                     .arg(QString::fromLocal8Bit(std::strerror(error)), scratch);
        return {};
    }
    QMap<QString, QVariant> contents;
    {
        const QSettings live(QString::fromStdString(oldPath), QSettings::IniFormat);
        for (const QString& name : live.allKeys())
            contents.insert(name, live.value(name));
    }
    contents.insert(fromUtf8(key), value);
    {
        QSettings draft(QString::fromStdString(draftPath), QSettings::IniFormat);
        for (auto it = contents.cbegin(); it != contents.cend(); ++it)
            draft.setValue(it.key(), it.value());
        draft.sync();
        if (draft.status() != QSettings::NoError)
            return cannotMake(scratch, reason);
    }
    const files::ReadResult bytes = files::readRegularFile(draftPath, kMaxStoreBytes);
    if (bytes.status != files::ReadStatus::Ok || !holdsTheChange(old, bytes.bytes, key, value.toStdString()))
        return cannotMake(scratch, reason);
    return bytes.bytes;
}

// Why the lock beside the store could not be taken.
QString lockProblem(const QLockFile& lock, const QString& storeFile) {
    switch (lock.error()) {
    case QLockFile::LockFailedError: return QStringLiteral("another program keeps it locked");
    case QLockFile::PermissionError:
        return QStringLiteral("its folder %1 cannot be written").arg(QFileInfo(storeFile).absolutePath());
    case QLockFile::NoError:
    case QLockFile::UnknownError: break;
    }
    return QStringLiteral("its lock file %1.lock could not be made (a full disk or a file size limit?)").arg(storeFile);
}

// Stores one value and writes the file now; why it failed, or nothing.  The
// new contents are made in a private folder and then replace the store's
// file, or a link in its place, as a whole: a failure anywhere leaves the old
// file as it was.
QString store(const std::string& path, const std::string& key, const QString& value) {
    const std::lock_guard lock(writeMutex);
    // The lock the ini writer takes to write a file keeps other programs'
    // writes out between reading the store and replacing it.
    const QString storeFile = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(storeFile).path());
    QLockFile fileLock(storeFile + QStringLiteral(".lock"));
    if (!fileLock.tryLock(5000))
        return lockProblem(fileLock, storeFile);
    const files::PrivateFolder scratch("qel-settings-");
    if (!scratch.isValid())
        return QStringLiteral("no temporary folder could be made");
    QString reason;
    const std::string bytes = changedBytes(scratch, currentBytes(path), key, value, reason);
    if (bytes.empty())
        return reason;
    const int error = files::replaceFile(path, bytes);
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

// A write that fails is shown to the user: once, until a write succeeds
// again, so that a dialog's many values give one box.  The box comes after
// the store's lock is let go, as its event loop may write settings itself.
bool put(const std::string& key, const QString& value) {
    static std::atomic<bool> shown{false};
    const std::string path = storePath();
    const QString reason = store(path, key, value);
    if (reason.isEmpty()) {
        shown = false;
        return true;
    }
    if (!shown.exchange(true))
        showMessage(QStringLiteral("The settings could not be saved in %1:\n%2")
                        .arg(QString::fromStdString(path), reason),
                    MessageIcon::Warning);
    return false;
}

}  // namespace

bool writeInt(std::string_view section, std::string_view name, std::int32_t value) {
    return put(keyPath(section, name), QString::number(value));
}

bool writeUnsigned64(std::string_view section, std::string_view name, std::uint64_t value) {
    return put(keyPath(section, name), QString::number(static_cast<qulonglong>(value)));
}

bool writeString(std::string_view section, std::string_view name, std::string_view value) {
    return put(keyPath(section, name), fromUtf8(value));
}

bool write(const Key& key, std::int32_t value) { return writeInt(key.section, key.name, value); }
bool writeText(const Key& key, std::string_view value) { return writeString(key.section, key.name, value); }
bool writeUnsigned64(const Key& key, std::uint64_t value) { return writeUnsigned64(key.section, key.name, value); }

}  // namespace qel::settings
