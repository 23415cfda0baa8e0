/*
 * Decodes PNG resources with the format fixed in advance, and caches the pixmaps under their path.
 */
#include "pngresource.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>

QImage pngResourceImage(const QString &path)
{
    // Opened first: a reader given a missing path warns where QPixmap stays quiet.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&file, "png");
    // Otherwise the reader could fall back to probing the content for other formats.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QPixmap pngResource(const QString &path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    pixmap = QPixmap::fromImage(pngResourceImage(path));
    // Failures are not cached, so a later call tries again.
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}
