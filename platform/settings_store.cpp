#include "platform/settings_store.h"

#include <QSettings>
#include <QString>

namespace qel::settings {
namespace {

// Backslash-separated section names nest; QSettings nests with '/'.
QString keyPath(std::string_view section, std::string_view name) {
    QString path = QString::fromUtf8(section.data(), qsizetype(section.size()));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString value = QString::fromUtf8(name.data(), qsizetype(name.size()));
    return path.isEmpty() ? value : path + QLatin1Char('/') + value;
}

QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TRVA"),
                     QStringLiteral("Qelwright"));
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

void writeUnsigned64(std::string_view section, std::string_view name, std::uint64_t value) {
    store().setValue(keyPath(section, name), QString::number(static_cast<qulonglong>(value)));
}

std::string readString(std::string_view section, std::string_view name, std::string_view defaultValue) {
    const QVariant v = store().value(keyPath(section, name));
    if (!v.isValid())
        return std::string(defaultValue);
    return v.toString().toStdString();
}

void writeInt(std::string_view section, std::string_view name, std::int32_t value) {
    store().setValue(keyPath(section, name), value);
}

void writeString(std::string_view section, std::string_view name, std::string_view value) {
    store().setValue(keyPath(section, name), QString::fromUtf8(value.data(), qsizetype(value.size())));
}

std::int32_t read(const Key& key) { return readInt(key.section, key.name, key.intDefault); }
std::string readText(const Key& key) { return readString(key.section, key.name, key.stringDefault); }
void write(const Key& key, std::int32_t value) { writeInt(key.section, key.name, value); }
void writeText(const Key& key, std::string_view value) { writeString(key.section, key.name, value); }
std::uint64_t readUnsigned64(const Key& key) {
    return readUnsigned64(key.section, key.name, static_cast<std::uint32_t>(key.intDefault));
}
void writeUnsigned64(const Key& key, std::uint64_t value) { writeUnsigned64(key.section, key.name, value); }

Retranslation readRetranslation() {
    return reconcile(read(RetranslationNone), read(RetranslationLow), read(RetranslationDeep));
}

std::string storePath() { return store().fileName().toStdString(); }

}  // namespace qel::settings
