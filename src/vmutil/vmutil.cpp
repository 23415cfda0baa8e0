#include "vmutil.h"

#include "feedsource.h"
#include "updatefeed.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QVersionNumber>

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
    if (!VmUtil::parseUpdateFeed(document, &feed, &error)) {
        qCWarning(lcVmUtil) << "Update feed malformed:" << location << error;
        return 0;
    }
    // Numbers and dots only. Checked by pattern, not by fromString's suffix index: Qt 5.15
    // declares fromString a pure function, so GCC may keep the index's value from before the call.
    static const QRegularExpression numbers(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const QString versionText = feed.version.trimmed();
    // A number past int's range ends the parse there.
    const QVersionNumber newest = QVersionNumber::fromString(versionText);
    if (!numbers.match(versionText).hasMatch()
        || newest.segmentCount() != versionText.count(QLatin1Char('.')) + 1) {
        qCWarning(lcVmUtil) << "Update feed malformed:" << location << "version" << feed.version;
        return 0;
    }
    // Normalized: a missing part counts as 0, so 8.0.180.0 is no update to 8.0.180.
    if (newest.normalized() <= QVersionNumber(major, minor, build).normalized()) {
        qCDebug(lcVmUtil) << "No update for" << appName << "beyond" << feed.version;
        return 0;
    }

    offeredVersion() = feed.version.toUtf8();
    offeredDownload() = feed.download.toUtf8();
    *newestVersion = offeredVersion().data();
    *downloadUrl = offeredDownload().data();
    return 1;
}
