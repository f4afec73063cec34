#include "resources/icons/icons.h"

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
    explicit SvgIconEngine(QString file) : m_file(std::move(file)) {}

    QIconEngine* clone() const override { return new SvgIconEngine(m_file); }
    QString key() const override { return QStringLiteral("qel-svg"); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (size.isEmpty())
            return {};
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

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    bool isNull() override { return !QFile::exists(m_file); }

private:
    QImage render(const QSize& size) const
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(m_file);
        if (!renderer.isValid())
            return image;
        // Keep the picture's aspect ratio and centre it in the requested box.
        QSizeF drawn = renderer.defaultSize();
        drawn.scale(size, Qt::KeepAspectRatio);
        const QRectF target((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2,
                            drawn.width(), drawn.height());
        QPainter painter(&image);
        renderer.render(&painter, target);
        return image;
    }

    static QImage greyed(const QImage& source)
    {
        QImage image = source.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = line[x];
                // Lift the grey towards white so disabled buttons read as faded.
                const int grey = 128 + qGray(c) / 2;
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

constexpr Numbered kCommandIcons[] = {
    {57600, "new-workspace"}, {57601, "open-workspace"}, {57603, "save-workspace"},
    {32774, "new-file"},      {32773, "open-file"},      {32775, "save-file"},
    {57635, "cut"},           {57634, "copy"},           {57637, "paste"},
    {57607, "print"},         {57664, "about"},          {57669, "context-help"},
    {32785, "compile"},       {32789, "build"},          {32788, "execute"},
    {32805, "pause"},         {32807, "stop"},           {32790, "build-settings"},
};

constexpr Numbered kResourceIcons[] = {
    {128, "qel"},         {133, "tree-root"},   {134, "folder-closed"}, {135, "folder-open"},
    {136, "file"},        {150, "definition"},  {156, "run-idle"},      {157, "run-frame-0"},
    {158, "run-frame-1"}, {159, "run-frame-2"}, {160, "run-frame-3"},   {161, "run-frame-4"},
    {162, "run-frame-5"}, {163, "run-frame-6"}, {164, "run-frame-7"},   {165, "run-paused"},
};

template <std::size_t N>
QIcon lookup(const Numbered (&table)[N], int id)
{
    for (const Numbered& entry : table)
        if (entry.id == id)
            return named(QLatin1String(entry.name));
    return {};
}

}  // namespace

QString path(const QString& name)
{
    return QStringLiteral(":/qel/icons/%1.svg").arg(name);
}

QIcon named(const QString& name)
{
    const QString file = path(name);
    if (name.isEmpty() || !QFile::exists(file))
        return {};
    return QIcon(new SvgIconEngine(file));
}

QIcon forCommand(int commandId) { return lookup(kCommandIcons, commandId); }

QIcon forResource(int iconId) { return lookup(kResourceIcons, iconId); }

QIcon application() { return named(QStringLiteral("qel")); }

QPixmap splash(qreal devicePixelRatio)
{
    QSvgRenderer renderer(path(QStringLiteral("splash")));
    if (!renderer.isValid())
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(ratio);
    return pm;
}

QStringList names()
{
    QStringList result;
    const QStringList files = QDir(QStringLiteral(":/qel/icons")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        if (file != QLatin1String("splash.svg"))
            result << file.chopped(4);
    return result;
}

}  // namespace qel::icons
