// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The splash picture shown while the main window is created.  It closes after
// 2.1 seconds, or at the first key press or mouse click, which it swallows.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CSplashWindow final : public QWidget {
    Q_OBJECT
public:
    static void EnableSplash(bool enable);
    // Shows the splash (once per run, only when enabled).
    static void ShowSplash(QWidget* parent);
    // The splash that is showing, or nullptr.
    static CSplashWindow* Current();
    // The picture, drawn at the given device pixel ratio.
    static QPixmap Picture(qreal devicePixelRatio);

    ~CSplashWindow() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CSplashWindow(QWidget* parent);
    void Finish();

    QPixmap m_picture;
    QTimer m_timer;
};
