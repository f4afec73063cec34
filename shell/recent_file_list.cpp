// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/recent_file_list.h"

#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Keeps recently opened workspace paths in memory, newest first, and copies them to and from
// numbered values in the settings store. Read replaces the list; Add and Remove change memory
// only, so their effect reaches the store once Write runs. Value names count from 1 and list
// indexes from 0, so entry 0 is File1. MenuText draws on the same list and has abbreviatePath
// shorten long paths.
std::string valueName(int index) { return "File" + std::to_string(index + 1); }

bool sameFile(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}
}  // namespace

void CRecentFileList::Read() {
    m_entries.clear();
    for (int i = 0; i < kMaxEntries; ++i) {
        const std::string path = qel::settings::readString(qel::settings::kRecentFileList, valueName(i), "");
        // Empty slots are skipped, so gaps close up: with only File1 and File3 set, File3 becomes
        // entry 1.
        if (!path.empty())
            m_entries << QString::fromStdString(path);
    }
}

void CRecentFileList::Write() const {
    for (int i = 0; i < kMaxEntries; ++i) {
        // Slots past the end are written empty; otherwise removed entries would return at the next
        // Read.
        const QString path = i < m_entries.size() ? m_entries[i] : QString();
        qel::settings::writeString(qel::settings::kRecentFileList, valueName(i), path.toStdString());
    }
}

void CRecentFileList::Add(const QString& path) {
    if (path.isEmpty())
        return;
    const QString full = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < m_entries.size(); ++i)
        if (sameFile(m_entries[i], full)) {
            // Removing the old entry first keeps a reopened file from pushing another out of a
            // full list.
            m_entries.removeAt(i);
            break;
        }
    m_entries.prepend(full);
    while (m_entries.size() > kMaxEntries)
        m_entries.removeLast();
}

void CRecentFileList::Remove(int index) {
    if (index >= 0 && index < m_entries.size())
        m_entries.removeAt(index);
}

QString CRecentFileList::MenuText(int index) const {
    if (index < 0 || index >= m_entries.size())
        return {};
    QString shown = qel::abbreviatePath(m_entries[index], kMenuChars);
    // A single "&" would mark a menu shortcut. Doubling follows shortening, so the result may
    // exceed kMenuChars.
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QStringLiteral("&%1 %2").arg(index + 1).arg(shown);
}

CRecentFileList& recentFileList() {
    static CRecentFileList list;
    return list;
}

namespace qel {

// Keeps the first folder and the file name and drops folders after the first
// until the path fits, marking the gap with "...".
QString abbreviatePath(const QString& path, int maxChars) {
    if (path.size() <= maxChars)
        return path;
    QStringList parts = path.split(QLatin1Char('/'));
    const QString name = parts.takeLast();
    if (name.size() >= maxChars || parts.isEmpty())
        return name;
    const QString head = parts.takeFirst();
    // With maxChars 18, "/home/user/work/a.txt" has an empty head; "home" and "user" are dropped
    // in turn, giving "/.../work/a.txt" (15).
    while (!parts.isEmpty()) {
        const QString candidate =
            head + QStringLiteral("/.../") + parts.join(QLatin1Char('/')) + QLatin1Char('/') + name;
        if (candidate.size() <= maxChars)
            return candidate;
        parts.removeFirst();
    }
    const QString shortest = head + QStringLiteral("/.../") + name;
    return shortest.size() <= maxChars ? shortest : name;
}

}  // namespace qel
