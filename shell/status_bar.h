// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar: the message pane, then "Line & Col",
// strategy, CAP, NUM, SCRL, date and time.  Prompts of menu items and buttons
// cover the message pane only.

#include "platform/status_panes.h"

#include <QDateTime>
#include <QStatusBar>
#include <QTimer>
#include <array>

class QLabel;

namespace qel {
// "normal order" or "applicative order", then ", deep retranslation" or
// ", low retranslation" or nothing, from the three stored interpreter values.
QString strategyText(int normalOrder, int retranslationLow, int retranslationDeep);
// The strategy text of the settings stored now.
QString currentStrategyText();
// "%a, %d.%m.%Y" with the English weekday, whatever the locale.
QString datePaneText(const QDate& date);
// "%H:%M".
QString timePaneText(const QTime& time);
}  // namespace qel

class CMainStatusBar final : public QStatusBar, public CStatusPanes {
    Q_OBJECT
public:
    explicit CMainStatusBar(QWidget* parent = nullptr);

    void SetPaneText(int index, const QString& text) override;
    QString GetPaneText(int index) const override;
    QLabel* Pane(int index) const { return m_panes[static_cast<size_t>(index)]; }

    // Date, time and strategy (the time pane's update runs the strategy's).
    void UpdateDatePane();
    void UpdateTimePane();
    void UpdateStrategyPane();
    // The lock-key indicators follow the keyboard.
    void UpdateKeyIndicators();
    // Everything the idle refresh updates.
    void OnIdleUpdate();

    // The 30-second timer that makes sure the idle refresh runs.
    const QTimer& RefreshTimer() const { return m_refreshTimer; }

signals:
    void refreshTimerFired();

private:
    std::array<QLabel*, 8> m_panes{};
    QTimer m_refreshTimer;
};
