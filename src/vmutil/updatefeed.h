#pragma once

#include <QByteArray>
#include <QString>

namespace VmUtil {

// What an update feed announces: the newest version and where to download it.
struct UpdateFeed
{
    QString version;
    QString download;
};

// Reads a feed document: a JSON object with the non-empty strings "version" and "download".
bool parseUpdateFeed(const QByteArray &document, UpdateFeed *feed, QString *error);

} // namespace VmUtil
