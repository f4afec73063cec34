// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/status_bar.h"

#include "platform/lock_keys.h"
#include "platform/settings_store.h"
#include "resources/resource_ids.h"
#include "resources/strings.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

namespace qel {

// Fills the main window's status bar and keeps it current. The free functions turn stored
// settings, a date or a time into pane text, and CMainStatusBar puts that text into its labels
// through SetPaneText, which ignores bad indexes. Refresh is the common path, reached from the
// constructor, from a periodic timer and from a second timer aimed at the turn of each minute. An
// event filter on the application updates the lock indicators between those refreshes.
QString strategyText(int normalOrder, int leftmostOutermost, int retranslationLow, int retranslationDeep) {
    // Leftmost outermost is tested first, so it hides a non-zero normalOrder; applicative order is
    // what remains when neither applies.
    QString text = settings::leftmostChosen(normalOrder, leftmostOutermost) ? QStringLiteral("leftmost outermost")
                   : normalOrder != 0                                      ? QStringLiteral("normal order")
                                                                           : QStringLiteral("applicative order");
    // Deep wins over low: with both values non-zero only ", deep retranslation" is added.
    if (retranslationDeep != 0)
        text += QStringLiteral(", deep retranslation");
    else if (retranslationLow != 0)
        text += QStringLiteral(", low retranslation");
    return text;
}

QString currentStrategyText() {
    return strategyText(settings::read(settings::NormalOrder), settings::read(settings::LeftmostOutermost),
                        settings::read(settings::RetranslationLow), settings::read(settings::RetranslationDeep));
}

// The date must be valid. dayOfWeek() runs from 1 for Monday to 7 for Sunday, so a Wednesday gives
// 3 and picks index 2, "Wed"; an invalid date gives 0, which has no entry.
QString datePaneText(const QDate& date) {
    static const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QStringLiteral("%1, %2").arg(QLatin1String(weekdays[date.dayOfWeek() - 1]),
                                        date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString timePaneText(const QTime& time) { return time.toString(QStringLiteral("HH:mm")); }

}  // namespace qel

namespace {
using namespace qel::res;

// Position i holds the resource id of pane i, so the order here must stay that of the PANE_
// indexes; the id supplies both the label's object name and its first text.
constexpr std::array<int, PANE_COUNT> kPaneIds = {ID_PANE_MESSAGE, ID_PANE_LINE_COL, ID_PANE_STRATEGY, ID_PANE_CAPS,
                                                  ID_PANE_NUM,     ID_PANE_SCROLL,   ID_PANE_DATE,     ID_PANE_TIME};
}  // namespace

CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(true);
    for (int i = 0; i < PANE_COUNT; ++i) {
        auto* pane = new QLabel(this);
        pane->setObjectName(QStringLiteral("Pane%1").arg(kPaneIds[static_cast<size_t>(i)]));
        pane->setText(loadString(kPaneIds[static_cast<size_t>(i)]));
        pane->setAlignment(Qt::AlignCenter);
        pane->setContentsMargins(6, 0, 6, 0);
        // Only the message pane is an ordinary widget, with stretch 1 to take the spare width.
        // Temporary status messages cover ordinary widgets but leave permanent ones visible.
        if (i == PANE_MESSAGE) {
            pane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            addWidget(pane, 1);
        } else {
            addPermanentWidget(pane);
        }
        m_panes[static_cast<size_t>(i)] = pane;
    }
    SetPaneText(PANE_MESSAGE, loadString(IDS_IDLE_MESSAGE));
    // A blank text hides this pane until a real position is set.
    SetPaneText(PANE_LINE_COL, QStringLiteral(" "));
    // Lock indicators keep their width so the bar does not jump when they change.
    for (int i : {PANE_CAPS, PANE_NUM, PANE_SCROLL})
        Pane(i)->setMinimumWidth(Pane(i)->sizeHint().width());
    m_refreshTimer.setInterval(STATUS_TIMER_PERIOD_MS);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CMainStatusBar::Refresh);
    m_refreshTimer.start();
    // Single shot, because the wait differs each time and is worked out again after every timeout.
    m_minuteTimer.setSingleShot(true);
    m_minuteTimer.setTimerType(Qt::CoarseTimer);
    connect(&m_minuteTimer, &QTimer::timeout, this, [this] {
        Refresh();
        waitForNextMinute();
    });
    waitForNextMinute();
    // The lock keys change with key presses anywhere in the program.
    QCoreApplication::instance()->installEventFilter(this);
    Refresh();
}

// Aims 50 ms past the next full minute, so that the clock has surely turned. At 58.000 seconds the
// wait is 60000 - 58000 + 50 = 2050 ms. A coarse timer may fire somewhat early on a long wait; the
// next call then just waits out the remainder.
void CMainStatusBar::waitForNextMinute() {
    const QTime now = QTime::currentTime();
    m_minuteTimer.start(60'000 - (now.second() * 1000 + now.msec()) + 50);
}

// Only watches: the event always goes on to the base class, so no key is taken from its receiver.
// The state is read afresh on release instead of being toggled here, so the indicators cannot
// drift from the keyboard.
bool CMainStatusBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            UpdateKeyIndicators();
    }
    return QStatusBar::eventFilter(watched, event);
}

void CMainStatusBar::SetPaneText(int index, const QString& text) {
    if (index < 0 || index >= PANE_COUNT)
        return;
    QLabel* pane = Pane(index);
    // The periodic refresh mostly brings the same text, and skipping it spares the label a
    // needless update.
    if (pane->text() != text)
        pane->setText(text);
    if (index == PANE_LINE_COL)
        pane->setVisible(!text.trimmed().isEmpty());
}

QString CMainStatusBar::GetPaneText(int index) const {
    if (index < 0 || index >= PANE_COUNT)
        return {};
    return Pane(index)->text();
}

void CMainStatusBar::UpdateDatePane() { SetPaneText(PANE_DATE, qel::datePaneText(QDate::currentDate())); }

void CMainStatusBar::UpdateTimePane() {
    SetPaneText(PANE_TIME, qel::timePaneText(QTime::currentTime()));
    UpdateStrategyPane();
}

void CMainStatusBar::UpdateStrategyPane() { SetPaneText(PANE_STRATEGY, qel::currentStrategyText()); }

void CMainStatusBar::UpdateKeyIndicators() {
    const qel::LockKeys keys = qel::readLockKeys();
    Pane(PANE_CAPS)->setEnabled(keys.caps);
    Pane(PANE_NUM)->setEnabled(keys.num);
    Pane(PANE_SCROLL)->setEnabled(keys.scroll);
}

// The strategy pane needs no call of its own, since UpdateTimePane updates it too.
void CMainStatusBar::Refresh() {
    UpdateDatePane();
    UpdateTimePane();
    UpdateKeyIndicators();
}
