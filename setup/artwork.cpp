// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace setup {
namespace {

// Draws the SVG resources compiled into the program as transparent pixmaps, taking sizes in
// logical pixels and scaling them by the application's device pixel ratio.
QPixmap render(const QString& resource, QSize size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // Set only after the drawing, which fills the pixmap in raw pixels: at ratio 2, size 16 is
    // drawn 32 pixels wide.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QIcon setupIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(render(QStringLiteral(":/setup/icon.svg"), QSize(size, size)));
    return icon;
}

QPixmap setupPicture() { return render(QStringLiteral(":/setup/picture.svg"), QSize(162, 202)); }

QPixmap iconPixmap(int size) { return render(QStringLiteral(":/setup/icon.svg"), QSize(size, size)); }

}  // namespace setup
