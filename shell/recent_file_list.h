// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list of recently opened workspaces, newest first, kept in the settings
// store as "Recent File List" File1 .. File10.

#include <QString>
#include <QStringList>

class CRecentFileList {
public:
    static constexpr int kMaxEntries = 10;
    static constexpr int kMenuChars = 30;  // longest path shown in a menu

    CRecentFileList() = default;

    void Read();         // from the store
    void Write() const;  // to the store

    // Puts the path first; an entry for the same file moves up.
    void Add(const QString& path);
    void Remove(int index);
    const QStringList& Entries() const { return m_entries; }

    // The menu text of entry `index`: "&1 path", the path shortened to
    // kMenuChars characters by leaving out folders in the middle.
    QString MenuText(int index) const;

private:
    QStringList m_entries;
};

// The program's recent-workspace list.  Opening a workspace adds to it.
CRecentFileList& recentFileList();

namespace qel {
QString abbreviatePath(const QString& path, int maxChars);
}
