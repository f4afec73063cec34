// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings store's reader against the ini writer's own reader (Qt's):
// on the same bytes, every key the writer's reader finds must be found with
// the same text, values of kinds the store does not read (lists, typed
// values) must read as missing, and no other key may be found.  Shared by the
// store's tests and the differential fuzzer.

#include "platform/settings_ini.h"

#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>

namespace qel::testing {

// A text in quotes, with every byte outside printable ASCII as \xNN.
inline std::string quotedBytes(const std::string& text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
            out += c;
        } else {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out + "\"";
}

// Where the two readings differ, in words; nothing when they agree.  `scratch`
// is a path for the ini file the writer's reader reads; it is removed again.
inline std::optional<std::string> iniReadingDifference(const std::string& bytes, const QString& scratch) {
    {
        QFile file(scratch);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "the scratch file cannot be written";
        file.write(bytes.data(), qint64(bytes.size()));
    }
    std::optional<std::string> difference;
    {
        const QSettings theirs(scratch, QSettings::IniFormat);
        const settings::IniValues ours = settings::parseIni(bytes);
        const QStringList keys = theirs.allKeys();
        if (ours.size() != std::size_t(keys.size())) {
            std::string ourKeys, theirKeys;
            for (const auto& [key, value] : ours)
                ourKeys += " " + quotedBytes(key);
            for (const QString& key : keys)
                theirKeys += " " + quotedBytes(key.toStdString());
            difference = "keys" + ourKeys + " against" + theirKeys;
        }
        for (const QString& key : keys) {
            if (difference)
                break;
            const auto it = ours.find(key.toStdString());
            if (it == ours.end()) {
                difference = "the key " + quotedBytes(key.toStdString()) + " is missing";
                break;
            }
            if (key.isEmpty() || key.startsWith('/') || key.endsWith('/') || key.contains("//"))
                continue;  // no read names it: a read's key has no empty part
            const QVariant value = theirs.value(key);
            const std::optional<std::string> expected = value.metaType().id() == QMetaType::QString
                                                            ? std::optional(value.toString().toStdString())
                                                            : std::nullopt;
            if (it->second != expected)
                difference = quotedBytes(key.toStdString()) + " reads as " +
                             (it->second ? quotedBytes(*it->second) : "missing") + " against " +
                             (expected ? quotedBytes(*expected) : "missing");
        }
    }
    QFile::remove(scratch);
    return difference;
}

}  // namespace qel::testing
