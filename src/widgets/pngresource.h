#pragma once

class QPixmap;
class QString;

// A PNG among the application's resources, read as the PNG it is: left to find the format,
// Qt loads every image format plugin and its libraries first, on the way to the first paint.
// Kept in QPixmapCache, as a QPixmap read from a file is; null when the resource is missing.
QPixmap pngResource(const QString &path);
