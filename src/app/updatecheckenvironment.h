#pragma once

#include <QtGlobal>

#include <functional>

class QUrl;

// What the weekly update check takes from outside the program: the day, the update
// library's answer and the desktop's web browser. Tests replace the members.
struct UpdateCheckEnvironment
{
    // Whole days since 1970-01-01 00:00 UTC.
    std::function<quint64()> today;
    // Has the contract of the update library's vmOSGetAppVersion.
    std::function<int(const char *appName, int major, int minor, int build, char **newestVersion,
                      char **downloadUrl, void **context)>
        queryAppVersion;
    std::function<void(const QUrl &url)> openUrl;

    // The process-wide environment, set up with the system clock, the update library and
    // the desktop's URL handler.
    static UpdateCheckEnvironment &current();
};
