#pragma once

#include <QByteArray>
#include <QString>

namespace VmUtil {

// How long a network fetch of the feed may take, all told.
constexpr int feedTimeoutMs = 3000;
// A feed is a few lines of JSON; anything far larger is not one.
constexpr qint64 maxFeedBytes = 64 * 1024;

// Reads the feed at location: an http(s) URL (fetched with a hard time limit), a file: URL
// or a plain file path; only a regular file is read.
bool readFeed(const QString &location, QByteArray *document, QString *error);

} // namespace VmUtil
