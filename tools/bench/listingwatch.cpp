/*
 * Decides at each poll whether a listing is over, from the window's entry count and two clocks,
 * one since t0 and one since the count last changed.
 */
#include "listingwatch.h"

#include "simlog.h"
#include "windowdriver.h"

ListingWatch::ListingWatch(const WindowDriver &driver, int expected, qint64 t0, int timeoutS,
                           qint64 stallUs)
    : driver(driver), expected(expected), t0(t0), timeoutS(timeoutS), stallUs(stallUs),
      lastProgress(t0)
{
}

bool ListingWatch::over()
{
    const qint64 now = SimLog::nowUs();
    const int listed = driver.listed();
    if (listed != count) {
        count = listed;
        lastProgress = now;
    }
    // Checked before both limits, so a listing found complete late still ends without a note.
    if (complete())
        return true;
    if (now - t0 > timeoutS * 1'000'000LL) {
        reason = QStringLiteral("stopped after %1 s").arg(timeoutS);
        return true;
    }
    if (now - lastProgress > stallUs) {
        reason = QStringLiteral("nothing new for %1 s").arg(SimLog::seconds(stallUs), 0, 'f', 0);
        return true;
    }
    return false;
}
