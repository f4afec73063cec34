// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/splash_window.h"

#include "resources/icons/icons.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>

namespace {
// Shows a picture window at start-up, at most once per run, until a timer runs out or a key or
// mouse button is pressed. These file-level variables hold the state between calls: permission,
// whether a showing was already tried, and the current window. EnableSplash has to come before
// ShowSplash, because the splash is off by default. The constructor registers the window and
// filters the application's events; Finish and the destructor both undo that.
bool s_bSplashEnabled = false;
bool s_bShownOnce = false;
CSplashWindow* s_pSplash = nullptr;

bool endsSplash(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: return true;
    default: return false;
    }
}
}  // namespace

void CSplashWindow::EnableSplash(bool enable) { s_bSplashEnabled = enable; }
CSplashWindow* CSplashWindow::Current() { return s_pSplash; }

QPixmap CSplashWindow::Picture(qreal devicePixelRatio) { return qel::icons::splash(devicePixelRatio); }

void CSplashWindow::ShowSplash(QWidget* parent) {
    if (!s_bSplashEnabled || s_pSplash || s_bShownOnce)
        return;
    // Set before the picture is checked, so a missing picture also uses up the one attempt.
    s_bShownOnce = true;
    auto* splash = new CSplashWindow(parent);
    if (splash->m_picture.isNull()) {
        delete splash;
        return;
    }
    const QRect screen = splash->screen() ? splash->screen()->geometry() : QRect();
    splash->move(screen.center() - QPoint(qel::res::SPLASH_WIDTH / 2, qel::res::SPLASH_HEIGHT / 2));
    splash->show();
    splash->raise();
    // Paints at once instead of waiting for the event loop, which start-up may not have reached
    // yet.
    splash->repaint();
}

CSplashWindow::CSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    s_pSplash = this;
    // close() also deletes the window, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(qel::res::SPLASH_WIDTH, qel::res::SPLASH_HEIGHT);
    m_picture = Picture(devicePixelRatioF());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWindow::Finish);
    m_timer.start(qel::res::SPLASH_MS);
    // Filtering on the application object catches presses meant for other windows too.
    qApp->installEventFilter(this);
}

CSplashWindow::~CSplashWindow() {
    qApp->removeEventFilter(this);
    if (s_pSplash == this)
        s_pSplash = nullptr;
}

void CSplashWindow::Finish() {
    // Cleared before close(), as the deletion comes later: Current() returns nullptr at once and
    // eventFilter stops claiming events.
    if (s_pSplash == this)
        s_pSplash = nullptr;
    qApp->removeEventFilter(this);
    close();
}

void CSplashWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}

bool CSplashWindow::eventFilter(QObject* watched, QEvent* event) {
    if (s_pSplash == this && event->type() == QEvent::ShortcutOverride) {
        // Claim the key so that no shortcut fires; the key press itself
        // follows and ends the splash.
        event->accept();
        return true;
    }
    if (s_pSplash == this && endsSplash(event->type())) {
        Finish();
        // The press is consumed, so a click that ends the splash does not also act on the widget
        // beneath.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
