/*
 * Makes room for enough open descriptors by raising the process's soft limit when it is too low;
 * on platforms other than Unix it reports success unchecked.
 */
#include "filelimit.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace FileLimit {

bool ensure(int needed, QString *errorText)
{
#ifdef Q_OS_UNIX
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= rlim_t(needed))
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(needed)) {
        *errorText = QStringLiteral("%1 open files are needed, the limit is %2 (ulimit -Hn)")
                         .arg(needed)
                         .arg(static_cast<qulonglong>(limit.rlim_max));
        return false;
    }
    // Goes to the hard limit, not just to the need: soft 1024, hard 4096 and 2000 needed gives
    // 4096.
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        *errorText = QStringLiteral("Cannot raise the open file limit to %1").arg(needed);
        return false;
    }
#else
    Q_UNUSED(needed)
    Q_UNUSED(errorText)
#endif
    return true;
}

} // namespace FileLimit
