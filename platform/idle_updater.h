// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the command-state refresh whenever the program becomes idle after user
// input, after an explicit request (from any thread) and when a menu opens.
// It costs nothing while nothing happens: no timer runs until an event or a
// request arrives, and a burst of events yields one refresh.

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>

class CIdleUpdater final : public QObject {
    Q_OBJECT
public:
    explicit CIdleUpdater(std::function<void()> refresh, QObject* parent = nullptr);
    ~CIdleUpdater() override;

    // Schedules one refresh for the next idle moment; callable from any thread.
    void request();
    // Runs the refresh now (user-interface thread).
    void refreshNow();
    int refreshCount() const { return m_nRefreshes; }

    // The updater of the running program, or nullptr.
    static CIdleUpdater* instance();

signals:
    // After each refresh, for widgets whose state follows the commands'.
    void refreshed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_refresh;
    QTimer m_timer;
    std::atomic<bool> m_bPending{false};
    int m_nRefreshes = 0;
};

namespace qel {
// Asks for a command-state refresh of the running program; callable from any
// thread and a no-op when no windows exist.
void requestIdleUpdate();
}  // namespace qel
