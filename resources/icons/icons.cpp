// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/icons/icons.h"

#include "resources/resource_ids.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>
#include <utility>

namespace qel::icons {
namespace {

// Renders one SVG at exactly the requested pixel size.  Our own engine keeps
// the icons independent of the SVG icon-engine plugin being deployed, and
// gives the disabled look a consistent greyed form in every style.
class SvgIconEngine final : public QIconEngine {
public:
    // Stores just the path; the SVG is read and parsed in render(), on each cache miss, so
    // creating an icon costs little.
    explicit SvgIconEngine(QString file) : m_file(std::move(file)) {}

    // Ownership of the new engine passes to the caller. The copy starts with an empty cache and
    // renders its pictures again.
    QIconEngine* clone() const override { return new SvgIconEngine(m_file); }
    QString key() const override { return QStringLiteral("qel-svg"); }

    // The rect is in device-independent pixels, so the pixmap is made larger by the device's ratio
    // and then tagged with it. A 16 x 16 rect at ratio 1.5 gives a 24 x 24 pixmap that still
    // covers 16 x 16 units; without the tag the picture's scale would be wrong.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    // The size is in real pixels here. The on/off state is ignored, so both states of a checkable
    // button look alike.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        // An image without area cannot be painted on, so the answer is a null pixmap and nothing
        // is cached.
        if (size.isEmpty())
            return {};
        // The mode belongs in the key because the disabled form has other pixels: 24 x 24 disabled
        // is "24x24/1", normal "24x24/0". Entries stay for the engine's lifetime.
        const QString cacheKey = QStringLiteral("%1x%2/%3").arg(size.width()).arg(size.height()).arg(int(mode));
        if (auto it = m_cache.constFind(cacheKey); it != m_cache.constEnd())
            return *it;
        QImage image = render(size);
        if (mode == QIcon::Disabled)
            image = greyed(image);
        QPixmap pm = QPixmap::fromImage(image);
        m_cache.insert(cacheKey, pm);
        return pm;
    }

    // A vector picture can fill whatever size is asked for, so the request is granted unchanged.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    bool isNull() override { return !QFile::exists(m_file); }

private:
    // Returns an image of the requested size even when the SVG cannot be parsed; it is then fully
    // transparent, and pixmap() caches it like any other.
    QImage render(const QSize& size) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; without this the area around the drawing would show
        // garbage.
        image.fill(Qt::transparent);
        QSvgRenderer renderer(m_file);
        if (!renderer.isValid())
            return image;
        // Keep the picture's aspect ratio and centre it in the requested box.
        QSizeF drawn = renderer.defaultSize();
        drawn.scale(size, Qt::KeepAspectRatio);
        // Half of the space left over goes on each side. A 32 x 16 picture in a 24 x 24 box is
        // scaled to 24 x 12 and starts at (0, 6).
        const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2, drawn.width(),
                            drawn.height());
        QPainter painter(&image);
        renderer.render(&painter, target);
        return image;
    }

    static QImage greyed(const QImage& source) {
        // Leaves the premultiplied format, in which colour values may not exceed alpha; here grey
        // and alpha are set independently.
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                // Lift the grey towards white so disabled buttons read as faded.
                const int grey = 128 + qGray(c) / 2;
                // Black becomes grey 128 and white 128 + 127 = 255, so the sum cannot overflow a
                // channel. Alpha drops to 45 percent: 255 becomes 114, and transparent pixels stay
                // transparent.
                line[x] = qRgba(grey, grey, grey, qAlpha(c) * 45 / 100);
            }
        }
        return image;
    }

    QString m_file;
    QHash<QString, QPixmap> m_cache;
};

struct Numbered {
    int id;
    const char* name;
};

// A command without a row here gets a null icon from forCommand().
constexpr Numbered kCommandIcons[] = {
    {res::ID_NEW_WORKSPACE, "new-workspace"},
    {res::ID_OPEN_WORKSPACE, "open-workspace"},
    {res::ID_SAVE_WORKSPACE, "save-workspace"},
    {res::ID_EDITOR_NEW, "new-file"},
    {res::ID_EDITOR_OPEN, "open-file"},
    {res::ID_EDITOR_SAVE, "save-file"},
    {res::ID_EDIT_CUT, "cut"},
    {res::ID_EDIT_COPY, "copy"},
    {res::ID_EDIT_PASTE, "paste"},
    {res::ID_PRINT, "print"},
    {res::ID_ABOUT, "about"},
    {res::ID_CONTEXT_HELP, "context-help"},
    {res::ID_COMPILE, "compile"},
    {res::ID_BUILD, "build"},
    {res::ID_EXECUTE, "execute"},
    {res::ID_PAUSE, "pause"},
    {res::ID_STOP, "stop"},
    {res::ID_CHECK, "check"},
    {res::ID_BUILD_SETTINGS, "build-settings"},
};

// The eight frames take 157 to 164, directly before IDI_RUN_PAUSED at 165. A ninth frame would
// collide with that number, and the earlier row would win.
constexpr Numbered kResourceIcons[] = {
    {res::IDI_APPLICATION, "qel"},
    {res::IDI_TREE_ROOT, "tree-root"},
    {res::IDI_FOLDER_CLOSED, "folder-closed"},
    {res::IDI_FOLDER_OPEN, "folder-open"},
    {res::IDI_FILE, "file"},
    {res::IDI_DEFINITION, "definition"},
    {res::IDI_RUN_IDLE, "run-idle"},
    {res::IDI_RUN_FIRST_FRAME + 0, "run-frame-0"},
    {res::IDI_RUN_FIRST_FRAME + 1, "run-frame-1"},
    {res::IDI_RUN_FIRST_FRAME + 2, "run-frame-2"},
    {res::IDI_RUN_FIRST_FRAME + 3, "run-frame-3"},
    {res::IDI_RUN_FIRST_FRAME + 4, "run-frame-4"},
    {res::IDI_RUN_FIRST_FRAME + 5, "run-frame-5"},
    {res::IDI_RUN_FIRST_FRAME + 6, "run-frame-6"},
    {res::IDI_RUN_FIRST_FRAME + 7, "run-frame-7"},
    {res::IDI_RUN_PAUSED, "run-paused"},
};

// The array is taken by reference so that its length N is deduced. The first matching row wins.
// Each call builds a new QIcon with an empty cache, so keep the result where it is needed
// repeatedly.
template <std::size_t N>
QIcon lookup(const Numbered (&table)[N], int id) {
    for (const Numbered& entry : table)
        if (entry.id == id)
            return named(QLatin1String(entry.name));
    return {};
}

}  // namespace

QString path(const QString& name) { return QStringLiteral(":/qel/icons/%1.svg").arg(name); }

QIcon named(const QString& name) {
    const QString file = path(name);
    // QIcon would accept an engine for a missing file, so the check is made first and callers can
    // rely on isNull().
    if (name.isEmpty() || !QFile::exists(file))
        return {};
    // The QIcon takes ownership of the engine.
    return QIcon(new SvgIconEngine(file));
}

QIcon forCommand(int commandId) { return lookup(kCommandIcons, commandId); }

QIcon forResource(int iconId) { return lookup(kResourceIcons, iconId); }

QIcon application() { return named(QStringLiteral("qel")); }

// Draws directly, without SvgIconEngine, at the picture's own default size; a null pixmap means
// the SVG could not be loaded.
QPixmap splash(qreal devicePixelRatio) {
    QSvgRenderer renderer(path(QStringLiteral("splash")));
    if (!renderer.isValid())
        return {};
    // A zero or negative ratio would give an image without pixels, so it counts as 1.0.
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // At ratio 2.0 a 520 x 317 picture becomes 1040 x 634 real pixels, and the ratio set on the
    // pixmap below brings it back to 520 x 317 units.
    QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting must be finished before the image is converted.
    painter.end();
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(ratio);
    return pm;
}

QStringList names() {
    QStringList result;
    // Reads the embedded resource directory, not the two tables above, so a new SVG appears here
    // without a table row. The result is sorted by name.
    const QStringList files =
        QDir(QStringLiteral(":/qel/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    // The splash picture is left out, though named() would still find it. The filter guarantees a
    // four-character ending, so "cut.svg" becomes "cut".
    for (const QString& file : files)
        if (file != QLatin1String("splash.svg"))
            result << file.chopped(4);
    return result;
}

}  // namespace qel::icons
