#include "ico.h"

#include <QDataStream>
#include <QFile>

bool writeIco(const QString &path, const QByteArray &png256)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    // ICONDIR: reserved, type 1 (icon), one image.
    out << quint16(0) << quint16(1) << quint16(1);
    // ICONDIRENTRY: width and height 0 mean 256; no palette; 1 plane; 32 bits per pixel;
    // size of the PNG and its offset right after the 6 + 16 header bytes.
    out << quint8(0) << quint8(0) << quint8(0) << quint8(0) << quint16(1) << quint16(32)
        << quint32(png256.size()) << quint32(6 + 16);
    out.writeRawData(png256.constData(), png256.size());
    return out.status() == QDataStream::Ok;
}
