#include "shell/splash_window.h"

#include "resources/icons/icons.h"
#include "resources/resource_ids.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {
bool s_bSplashEnabled = false;
bool s_bShownOnce = false;
CSplashWindow* s_pSplash = nullptr;

bool endsSplash(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

// Used when the artwork is not part of the build.
QPixmap drawnPicture(qreal ratio) {
    using namespace qel::res;
    QPixmap picture(QSize(SPLASH_WIDTH, SPLASH_HEIGHT) * ratio);
    picture.setDevicePixelRatio(ratio);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, SPLASH_WIDTH, SPLASH_HEIGHT);
    background.setColorAt(0, QColor(0x1e, 0x3a, 0x5f));
    background.setColorAt(1, QColor(0x0f, 0x1c, 0x2e));
    painter.fillRect(QRect(0, 0, SPLASH_WIDTH, SPLASH_HEIGHT), background);
    painter.setPen(Qt::white);
    QFont title = painter.font();
    title.setPointSize(30);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 90, SPLASH_WIDTH, 60), Qt::AlignCenter, QStringLiteral("\u03bb Qelwright"));
    QFont subtitle = painter.font();
    subtitle.setPointSize(11);
    subtitle.setBold(false);
    painter.setFont(subtitle);
    painter.setPen(QColor(0xc8, 0xd6, 0xe5));
    painter.drawText(QRect(0, 160, SPLASH_WIDTH, 30), Qt::AlignCenter,
                     QStringLiteral("Development environment for the lambda calculus"));
    return picture;
}
}  // namespace

void CSplashWindow::EnableSplash(bool enable) { s_bSplashEnabled = enable; }
bool CSplashWindow::IsSplashEnabled() { return s_bSplashEnabled; }
CSplashWindow* CSplashWindow::Current() { return s_pSplash; }

QPixmap CSplashWindow::Picture(qreal devicePixelRatio) {
    QPixmap picture = qel::icons::splash(devicePixelRatio);
    if (!picture.isNull())
        return picture;
    return drawnPicture(devicePixelRatio);
}

void CSplashWindow::ShowSplash(QWidget* parent) {
    if (!s_bSplashEnabled || s_pSplash || s_bShownOnce)
        return;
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
    splash->repaint();
}

CSplashWindow::CSplashWindow(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    s_pSplash = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::ArrowCursor);
    setFixedSize(qel::res::SPLASH_WIDTH, qel::res::SPLASH_HEIGHT);
    m_picture = Picture(devicePixelRatioF());
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWindow::Finish);
    m_timer.start(qel::res::SPLASH_MS);
    qApp->installEventFilter(this);
}

CSplashWindow::~CSplashWindow() {
    qApp->removeEventFilter(this);
    if (s_pSplash == this)
        s_pSplash = nullptr;
}

void CSplashWindow::Finish() {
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
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
