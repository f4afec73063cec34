// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The prompt's history in a file of its own: read into Readline's history
// at the start, each new line appended, cut down to its last lines at the
// end.  The cut writes a new file that replaces the old one only when it is
// whole, so a full disk or a size limit never leaves less than the history
// of before.  A file made read-only is read and left as it is; a file that
// cannot be made or written is named once on standard error, and the prompt
// goes on without it.

#include <string>

namespace qel {

class HistoryFile {
public:
    // Makes the file (and its folder) when missing and reads it; an empty
    // path keeps no history.
    HistoryFile(std::string path, int keptLines);
    ~HistoryFile();
    HistoryFile(const HistoryFile&) = delete;
    HistoryFile& operator=(const HistoryFile&) = delete;

    // Appends the newest line of Readline's history.
    void appendNewest();

private:
    // Whether the history may be written.
    bool makeAndRead();
    void cutToKeptLines();
    // Says what failed, once; false.
    bool tellOnce(const std::string& what, const std::string& reason);

    const std::string m_path;
    const int m_keptLines;
    bool m_writable = false;
    bool m_told = false;
};

}  // namespace qel
