// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/idle_updater.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QThread>

namespace {
// Gathers requests for a refresh into single runs from the event loop. Input events seen by the
// application-wide filter and explicit calls meet in request, which marks a refresh as pending and
// starts the timer that leads to refreshNow. The shared pointer to the latest updater serves
// callers that hold no reference to one.
std::atomic<CIdleUpdater*> s_updater{nullptr};

// Input and focus changes are what can change a command's state; paint, timer
// and layout events, which the refresh itself causes, are not.
bool changesCommandState(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::WindowActivate:
    case QEvent::Drop:
    case QEvent::Wheel: return true;
    default: return false;
    }
}
}  // namespace

CIdleUpdater::CIdleUpdater(std::function<void()> refresh, QObject* parent)
    : QObject(parent), m_refresh(std::move(refresh)) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &CIdleUpdater::refreshNow);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    s_updater.store(this);
}

CIdleUpdater::~CIdleUpdater() {
    CIdleUpdater* self = this;
    // Clears the pointer only if it still names this object, so an updater created later stays
    // registered.
    s_updater.compare_exchange_strong(self, nullptr);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

CIdleUpdater* CIdleUpdater::instance() { return s_updater.load(); }

void CIdleUpdater::request() {
    // Only the call that turns the flag on starts the timer; ten key events before the refresh
    // start it once.
    if (m_bPending.exchange(true))
        return;
    // A QTimer may be started only from its own thread, so other threads queue the start.
    if (QThread::currentThread() == thread())
        m_timer.start();
    else
        QMetaObject::invokeMethod(&m_timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

void CIdleUpdater::refreshNow() {
    m_timer.stop();
    // Cleared before the refresh runs, so that a request made during it schedules another one
    // instead of being lost.
    m_bPending.store(false);
    ++m_nRefreshes;
    if (m_refresh)
        m_refresh();
    emit refreshed();
}

bool CIdleUpdater::eventFilter(QObject* watched, QEvent* event) {
    if (changesCommandState(event->type()) && watched->isWidgetType())
        request();
    return QObject::eventFilter(watched, event);
}

namespace qel {
void requestIdleUpdate() {
    if (CIdleUpdater* updater = s_updater.load())
        updater->request();
}
}  // namespace qel
