#pragma once

class QImage;
class QPixmap;
class QString;

// A PNG among the application's resources, read as the PNG it is: left to find the format,
// Qt loads every image format plugin and its libraries first, on the way to the first paint.
// Null when the resource is missing, without a warning. Any thread.
QImage pngResourceImage(const QString &path);

// The same as a pixmap, kept in QPixmapCache as a QPixmap read from a file is.
QPixmap pngResource(const QString &path);
