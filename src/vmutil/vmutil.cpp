/*
 * Answers an update query in four steps: read the feed, parse it, split its version, compare that
 * with the caller's numbers. A failure in the first three logs a warning and returns 0, so only
 * the log tells a broken feed from having no update. The offered texts live in two static buffers
 * shared by all calls.
 */
#include "vmutil.h"

#include "feedsource.h"
#include "updatefeed.h"
#include "versionnumber.h"

#include <QByteArray>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVmUtil, "velmora.vmutil")

namespace {

constexpr char feedVariable[] = "VELMORA_UPDATE_FEED";

// The texts handed out by the last successful call; replaced, never accumulated.
QByteArray &offeredVersion()
{
    static QByteArray text;
    return text;
}

QByteArray &offeredDownload()
{
    static QByteArray text;
    return text;
}

} // namespace

extern "C" int vmOSGetAppVersion(const char *appName, int major, int minor, int build,
                                 char **newestVersion, char **downloadUrl, void **context)
{
    if (newestVersion)
        *newestVersion = nullptr;
    if (downloadUrl)
        *downloadUrl = nullptr;
    if (context)
        *context = nullptr;
    // appName is only checked for null and logged; it does not select a feed.
    if (!appName || !newestVersion || !downloadUrl)
        return 0;

    const QString location = qEnvironmentVariable(feedVariable);
    if (location.isEmpty())
        return 0;

    QByteArray document;
    QString error;
    if (!VmUtil::readFeed(location, &document, &error)) {
        qCWarning(lcVmUtil) << "Update feed unreadable:" << location << error;
        return 0;
    }
    VmUtil::UpdateFeed feed;
    QVector<int> newest;
    if (!VmUtil::parseUpdateFeed(document, &feed, &error)) {
        qCWarning(lcVmUtil) << "Update feed malformed:" << location << error;
        return 0;
    }
    if (!VmUtil::parseVersionNumber(feed.version, &newest)) {
        qCWarning(lcVmUtil) << "Update feed malformed:" << location << "version" << feed.version;
        return 0;
    }
    // Equal counts as no update: against 8.0.180 a feed with "8.0.180" compares as 0, while "8.1"
    // compares as 1 and is offered.
    if (VmUtil::compareVersionNumbers(newest, {major, minor, build}) <= 0) {
        qCDebug(lcVmUtil) << "No update for" << appName << "beyond" << feed.version;
        return 0;
    }

    // Replacing the texts ends the life of pointers from an earlier successful call. The copies
    // are needed because feed is gone on return.
    offeredVersion() = feed.version.toUtf8();
    offeredDownload() = feed.download.toUtf8();
    *newestVersion = offeredVersion().data();
    *downloadUrl = offeredDownload().data();
    return 1;
}
