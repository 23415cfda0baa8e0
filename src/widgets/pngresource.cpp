#include "pngresource.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>

QPixmap pngResource(const QString &path)
{
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    // Opened first: a reader given a missing path warns where QPixmap stays quiet.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return pixmap;
    QImageReader reader(&file, "png");
    reader.setAutoDetectImageFormat(false);
    pixmap = QPixmap::fromImage(reader.read());
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}
