#pragma once

#include <QByteArray>
#include <QString>

// Writes a Windows icon file holding exactly one image: the given 256 x 256 PNG with alpha.
bool writeIco(const QString &path, const QByteArray &png256);
