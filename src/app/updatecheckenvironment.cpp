/*
 * Builds the environment on the first call of current(); every caller shares it by reference, so a
 * replaced member affects them all.
 */
#include "app/updatecheckenvironment.h"

#include "vmutil/vmutil.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

namespace {

UpdateCheckEnvironment systemEnvironment()
{
    UpdateCheckEnvironment environment;
    environment.today = [] {
        // 86400 seconds make a day; a clock set before the epoch counts as day 0 instead of
        // wrapping to a huge unsigned number.
        const qint64 seconds = QDateTime::currentSecsSinceEpoch();
        return seconds < 0 ? quint64(0) : quint64(seconds) / 86400;
    };
    environment.queryAppVersion = vmOSGetAppVersion;
    environment.openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    return environment;
}

} // namespace

UpdateCheckEnvironment &UpdateCheckEnvironment::current()
{
    static UpdateCheckEnvironment environment = systemEnvironment();
    return environment;
}
