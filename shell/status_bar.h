// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's status bar: the message pane, then "Line & Col",
// strategy, CAP, NUM, SCRL, date and time.  Prompts of menu items and buttons
// cover the message pane only.  Pane indexes: 0 message, 1 line and column,
// 2 strategy, 3 CAP, 4 NUM, 5 SCRL, 6 date, 7 time.

#include <QDateTime>
#include <QStatusBar>
#include <QTimer>
#include <array>

class QLabel;

namespace qel {
// "normal order", "applicative order" or "leftmost outermost", then ", deep
// retranslation" or ", low retranslation" or nothing, from the stored
// interpreter values.
QString strategyText(int normalOrder, int leftmostOutermost, int retranslationLow, int retranslationDeep);
// The strategy text of the settings stored now.
QString currentStrategyText();
// "%a, %d.%m.%Y" with the English weekday, whatever the locale.
QString datePaneText(const QDate& date);
// "%H:%M".
QString timePaneText(const QTime& time);
}  // namespace qel

class CMainStatusBar final : public QStatusBar {
    Q_OBJECT
public:
    explicit CMainStatusBar(QWidget* parent = nullptr);

    // Sets a pane's text; the pane takes the text's width.  Pane 1 with the
    // text " " (or empty) shrinks to nothing and loses its border.
    void SetPaneText(int index, const QString& text);
    QString GetPaneText(int index) const;
    QLabel* Pane(int index) const { return m_panes[static_cast<size_t>(index)]; }

    // Date, time and strategy (the time pane's update runs the strategy's).
    void UpdateDatePane();
    void UpdateTimePane();
    void UpdateStrategyPane();
    // The lock-key indicators follow the keyboard.
    void UpdateKeyIndicators();
    // Date, time, strategy and the lock keys.
    void Refresh();

    // The 30-second timer that refreshes the panes, and at the turn of each
    // minute, the clock's.
    const QTimer& RefreshTimer() const { return m_refreshTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void waitForNextMinute();

    std::array<QLabel*, 8> m_panes{};
    QTimer m_refreshTimer;
    QTimer m_minuteTimer;
};
