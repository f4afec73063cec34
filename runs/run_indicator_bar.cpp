// SPDX-License-Identifier: GPL-3.0-or-later
#include "runs/run_indicator_bar.h"

#include "resources/icons/icons.h"

#include <QLabel>
#include <QThread>

// Shows the run state as a toolbar icon. Each operation alters the shared state under the lock
// through change(), then asks for a refresh, which runs on the bar's thread, copies the icon and
// clock flag out, and adjusts the timer and picture to them. The timer feeds its beats back along
// the same path, so the animation ends itself once the state lets its clock rest. Setup has to
// come first, as the state ignores the other operations until then.
CRunIndicatorBar::CRunIndicatorBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("RunIndicatorBar"));
    setWindowTitle(QStringLiteral("Run-Icon"));
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setFloatable(false);
    setIconSize(QSize(kIconSize, kIconSize));
    setContentsMargins(1, 0, 2, 0);
    // Index i holds resource kIdleIcon + i; refresh() relies on this order when it turns an icon
    // number back into an index.
    for (int i = 0; i < int(m_icons.size()); ++i)
        m_icons[i] = qel::icons::forResource(qel::RunIndicatorState::kIdleIcon + i);
    m_timer.setInterval(kFramePeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CRunIndicatorBar::onFrameTimer);
}

CRunIndicatorBar::~CRunIndicatorBar() = default;

void CRunIndicatorBar::Setup() {
    // A second call must not add another label or reset a state that is already in use.
    if (m_wndIcon)
        return;
    setMinimumHeight(kBarHeight);
    m_wndIcon = new QLabel(this);
    m_wndIcon->setFixedSize(kIconSize + 4, kIconSize + 4);
    m_wndIcon->setAlignment(Qt::AlignCenter);
    m_wndIcon->setToolTip(QStringLiteral("Running-indicator"));
    m_wndIcon->setStatusTip(QStringLiteral("Moves if QEL is running"));
    addWidget(m_wndIcon);
    // Breathing room after the icon, as wide as a separator.
    auto* gap = new QWidget(this);
    gap->setFixedWidth(10);
    addWidget(gap);
    change([](qel::RunIndicatorState& s) { s.Setup(); });
}

template <typename Change>
void CRunIndicatorBar::change(Change&& apply) {
    {
        // The lock ends with this block because refresh() takes the same non-recursive mutex, and
        // on the bar's own thread it runs directly from requestRefresh().
        std::lock_guard lock(m_mutex);
        apply(m_state);
    }
    requestRefresh();
}

void CRunIndicatorBar::Start() {
    change([](qel::RunIndicatorState& s) { s.Start(); });
}
void CRunIndicatorBar::Stop() {
    change([](qel::RunIndicatorState& s) { s.Stop(); });
}
void CRunIndicatorBar::Pause() {
    change([](qel::RunIndicatorState& s) { s.Pause(); });
}

void CRunIndicatorBar::Sync(bool running, bool paused) {
    change([=](qel::RunIndicatorState& s) { s.Sync(running, paused); });
}

void CRunIndicatorBar::Rest() {
    change([](qel::RunIndicatorState& s) { s.Rest(); });
}

int CRunIndicatorBar::shownIcon() const {
    std::lock_guard lock(m_mutex);
    return m_state.shownIcon();
}

int CRunIndicatorBar::users() const {
    std::lock_guard lock(m_mutex);
    return m_state.users();
}

// Widgets and timers live on the bar's thread.  Calls from other threads are
// folded into one queued refresh, which reads whatever the state is by then.
void CRunIndicatorBar::requestRefresh() {
    if (QThread::currentThread() == thread()) {
        refresh();
        return;
    }
    // exchange returns the old value, so of five calls made before the bar's thread gets round to
    // them only the first posts an event.
    if (m_bRefreshQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the state is read: a change that arrives during the refresh then
            // queues another one instead of being lost.
            m_bRefreshQueued = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void CRunIndicatorBar::refresh() {
    int icon;
    bool clock;
    {
        std::lock_guard lock(m_mutex);
        icon = m_state.shownIcon();
        clock = m_state.clockRunning();
    }
    // Starting an active QTimer restarts its interval, so frequent calls would keep putting off
    // the next frame.
    if (clock && !m_timer.isActive())
        m_timer.start();
    else if (!clock && m_timer.isActive())
        m_timer.stop();
    if (!m_wndIcon || icon == m_nDisplayedIcon)
        return;
    const int index = icon - qel::RunIndicatorState::kIdleIcon;
    if (index < 0 || index >= int(m_icons.size()))
        return;
    m_wndIcon->setPixmap(m_icons[index].pixmap(QSize(kIconSize, kIconSize), devicePixelRatioF()));
    m_nDisplayedIcon = icon;
}

void CRunIndicatorBar::onFrameTimer() {
    change([](qel::RunIndicatorState& s) { s.Tick(); });
}
