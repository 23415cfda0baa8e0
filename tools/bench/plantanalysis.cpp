#include "plantanalysis.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

QString slowLabel(const PlantLayout &layout)
{
    return QStringLiteral("%1-%2").arg(layout.prefix).arg(layout.slowNode);
}

QString nodeOfEntry(const QString &text)
{
    // "<node label> (<address>-<endpoint label>)"
    return text.section(QStringLiteral(" ("), 0, 0);
}

} // namespace

namespace PlantAnalysis {

void fromLog(const PlantLayout &layout, const QList<SimLogLine> &lines, qint64 t0, const Cost &cost,
             PlantResult *result)
{
    // Floor: node i, announced at A_i and answering in T_i (the round trip plus its injected
    // delay), is listed no sooner than A_i + ceil(R / C) T_i; and all R N requests take at
    // least (R / C) sum(T_i) from the first announcement.
    QHash<QString, qint64> announcedAt;
    QHash<QString, int> requests;
    const QString slow = slowLabel(layout);
    for (const SimLogLine &line : lines) {
        if (!line.isRequest()) {
            if (!announcedAt.contains(line.node))
                announcedAt.insert(line.node, line.us - t0);
            continue;
        }
        ++requests[line.node];
    }
    result->announced = announcedAt.size();
    const double required = cost.requiredRequests;
    double firstAnnounce = 1e300;
    double eachNode = 0;
    double work = 0;
    for (auto it = announcedAt.cbegin(); it != announcedAt.cend(); ++it) {
        const double delayMs = it.key() == slow ? layout.slowDelayMs : 0;
        const double answerS = (cost.roundTripMs + delayMs) / 1000;
        firstAnnounce = std::min(firstAnnounce, SimLog::seconds(it.value()));
        eachNode = std::max(eachNode,
                            SimLog::seconds(it.value())
                                + std::ceil(required / cost.concurrency) * answerS);
        work += required / cost.concurrency * answerS;
    }
    if (!announcedAt.isEmpty())
        result->floorS = std::max(eachNode, firstAnnounce + work);
    int total = 0;
    for (const int count : qAsConst(requests)) {
        total += count;
        result->maxRequestsPerNode = std::max(result->maxRequestsPerNode, count);
    }
    result->requestsPerNode = double(total) / layout.nodes;
}

// A slow node holds the others when, while others are still to be listed, none is listed
// between one of its requests and the next other node's entry for about as long as it takes
// to answer.
void slowNode(const PlantLayout &layout, const QList<SimLogLine> &lines,
              const QHash<QString, qint64> &entryTimes, qint64 t0, PlantResult *result)
{
    const QString slow = slowLabel(layout);
    QVector<qint64> slowRequests;
    for (const SimLogLine &line : lines) {
        if (line.isRequest() && line.node == slow)
            slowRequests.append(line.us);
    }
    QVector<qint64> others;
    for (auto it = entryTimes.cbegin(); it != entryTimes.cend(); ++it) {
        if (nodeOfEntry(it.key()) == slow)
            result->slowListedS = std::max(result->slowListedS, SimLog::seconds(it.value() - t0));
        else
            others.append(it.value());
    }
    std::sort(others.begin(), others.end());
    if (!others.isEmpty())
        result->othersLastS = SimLog::seconds(others.last() - t0);
    for (const qint64 request : qAsConst(slowRequests)) {
        const auto next = std::upper_bound(others.cbegin(), others.cend(), request);
        if (next == others.cend())
            continue;
        ++result->slowRequestsWhileOthersPending;
        result->longestHoldS = std::max(result->longestHoldS, SimLog::seconds(*next - request));
    }
}

} // namespace PlantAnalysis
