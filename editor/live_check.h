// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's live check: about half a second after the text last changed,
// the text is compiled in memory by the compiler's library on a worker
// thread, exactly as the next compile will compile the saved file, and the
// messages about the file itself come back as marks.  Nothing is written.

#include "compiler/check.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace qel {

class LiveChecker final : public QObject {
    Q_OBJECT
public:
    static constexpr int kDelayMs = 500;

    struct Request {
        std::string path;   // how the compile names the file
        std::string bytes;  // the text as the file will hold it
        vrk::Options options;
        std::vector<std::filesystem::path> standardDirs;
    };
    // What to check now; nullopt when the text is not to be checked.
    using Snapshot = std::function<std::optional<Request>()>;

    explicit LiveChecker(Snapshot snapshot, QObject* parent = nullptr);

    // The text changed: results of earlier checks no longer apply, and a
    // check follows once the text has been still for kDelayMs.
    void TextChanged();
    // Checks at once.
    void CheckNow();
    // Results that are not stale have arrived since the last change.
    bool IsCurrent() const { return m_nApplied == m_nGeneration; }

signals:
    // A check of the current text has ended (on the user-interface thread).
    void checked(const vrk::MemoryCompile& result, const std::string& path);

private:
    void Finished(quint64 generation, const vrk::MemoryCompile& result, const std::string& path);
    void Apply(quint64 generation, const vrk::MemoryCompile& result, const std::string& path);

    Snapshot m_snapshot;
    QTimer m_timer;
    quint64 m_nGeneration = 0;
    quint64 m_nApplied = 0;
    bool m_bChecking = false;    // a compile runs on the worker thread
    bool m_bCheckAgain = false;  // asked for while it ran
};

}  // namespace qel
