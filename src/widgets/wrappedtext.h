#pragma once

#include <QFont>
#include <QStringList>

class QPaintDevice;

// Word-wraps text to at most maxLines lines of the given width in this font; when the text
// needs more, the last line shown ends in "…".
QStringList wrappedText(const QString &text, const QFont &font, qreal width, int maxLines,
                        QPaintDevice *device = nullptr);
