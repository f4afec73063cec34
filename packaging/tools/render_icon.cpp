// SPDX-License-Identifier: GPL-3.0-or-later
// Renders an SVG file as square PNG files, one per size, for the icon theme:
//   render_icon SOURCE.svg OUTPUT_FOLDER NAME SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/NAME.png for each size.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

// Loads the SVG once and draws it anew for each size, so that every PNG comes from the vector
// shapes and not from a scaled image. The first failure ends the run, and files written for
// earlier sizes stay. The exit status is 2 for bad arguments and 1 for a file that cannot be read
// or written.
int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs("usage: render_icon SOURCE.svg OUTPUT_FOLDER NAME SIZE...\n", stderr);
        return 2;
    }
    // Qt chooses its platform when the application object is built, so this must come first; no
    // display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // atoi gives 0 for text that is no number, which the test below refuses.
        const int size = std::atoi(argv[i]);
        if (size <= 0) {
            std::fprintf(stderr, "render_icon: bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        // arg() fills both places: 48 gives "48x48".
        const QString folder = QStringLiteral("%1x%1").arg(size);
        output.mkpath(folder);
        const QString file = output.filePath(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
