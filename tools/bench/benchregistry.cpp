#include "bench.h"

#include "cpuwatch.h"
#include "listingwatch.h"
#include "simlog.h"
#include "simprocess.h"
#include "wait.h"
#include "watchdog.h"
#include "windowdriver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// A plant that lists nothing new for this long is over.
constexpr qint64 stallUs = 15'000'000;
// The simulator starts thousands of nodes and registers their resources first.
constexpr int registryStartTimeoutMs = 120000;
constexpr int replyTimeoutMs = 10000;
// For a change to show; the goal is a second.
constexpr int changeTimeoutMs = 10000;
// The receiver row's status before the patch: its endpoint taken and first refreshed.
constexpr int statusTimeoutMs = 10000;
constexpr int settleTimeoutMs = 120000;
// Settled also needs the window's process and the simulator without work for this long.
constexpr int cpuQuietMs = 1000;

struct Exchange
{
    int status = 0;
    QByteArray body;
    qint64 sentUs = 0;
};

// Asynchronous, so that the window keeps running while the bench waits.
Exchange exchange(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
                  const QByteArray &body = {})
{
    QNetworkRequest request(url);
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    Exchange result;
    result.sentUs = SimLog::nowUs();
    QNetworkReply *reply = manager.sendCustomRequest(request, method, body);
    Wait::until([reply] { return reply->isFinished(); }, replyTimeoutMs);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    reply->abort();
    delete reply;
    return result;
}

// The id of the resource of the node's list whose label the entry text ends with:
// "<node> (<address>-<label>)".
QString idByEntry(QNetworkAccessManager &manager, const QString &address, const QString &list,
                  const QString &entryText)
{
    const Exchange listed = exchange(
        manager, "GET", QUrl(QStringLiteral("http://%1/x-nmos/node/v1.3/%2/").arg(address, list)));
    for (const QJsonValue &value : QJsonDocument::fromJson(listed.body).array()) {
        const QJsonObject resource = value.toObject();
        const QString label = resource.value(QLatin1String("label")).toString();
        if (entryText.endsWith(QLatin1Char('-') + label + QLatin1Char(')')))
            return resource.value(QLatin1String("id")).toString();
    }
    return {};
}

double msSince(qint64 us)
{
    return (SimLog::nowUs() - us) / 1e3;
}

} // namespace

RegistryPlantResult Bench::runRegistryPlant(const RegistryPlantLayout &layout)
{
    Watchdog::instance().arm((registryStartTimeoutMs + settleTimeoutMs) / 1000 + layout.timeoutS
                                 + 2 * slackS,
                             layout.name);
    RegistryPlantResult result;
    result.expected = 2 * layout.nodes * layout.endpoints;
    // The nodes are not announced: the window sees the plant through the registry alone.
    SimProcess sim(config.simulator, logPath(layout.prefix));
    QStringList arguments {QStringLiteral("--nodes"),
                           QString::number(layout.nodes),
                           QStringLiteral("--port"),
                           QStringLiteral("0"),
                           QStringLiteral("--name"),
                           layout.prefix,
                           QStringLiteral("--no-announce"),
                           QStringLiteral("--registry"),
                           QStringLiteral("0"),
                           QStringLiteral("--registry-pri"),
                           QStringLiteral("0"),
                           QStringLiteral("--registry-page-limit"),
                           QString::number(layout.pageLimit),
                           QStringLiteral("--control"),
                           QStringLiteral("0")};
    arguments << endpointArguments(layout.endpoints);
    const qint64 simStart = SimLog::nowUs();
    QString error;
    if (!sim.start(arguments, layout.nodes, &error) || !sim.awaitRegistry(registryStartTimeoutMs)) {
        result.note
            = error.isEmpty() ? QStringLiteral("the simulator's registry did not start") : error;
        return result;
    }
    result.startS = SimLog::seconds(SimLog::nowUs() - simStart);

    // The registry is chosen as the window starts: the operator set its URL earlier.
    // A device per endpoint number; a flow per sender.
    result.resources = layout.nodes * (1 + 10 * qint64(layout.endpoints));
#if defined(__GLIBC__)
    // What an earlier plant's window freed would otherwise count for this one.
    malloc_trim(0);
#endif
    monitor.reset();
    result.startRssMb = GuiMonitor::rssMb();
    const CpuWatch cpu({0, sim.processId()});
    const qint64 t0 = SimLog::nowUs();
    const std::unique_ptr<QWidget> window
        = newWindow({{QStringLiteral("registryUrl"), sim.registryUrl()}});
    WindowDriver driver(window.get());
    if (!driver.isValid()) {
        result.note = QStringLiteral("the window lacks its named lists or Connect button");
        return result;
    }
    ListingWatch listing(driver, result.expected, t0, layout.timeoutS, stallUs);
    Wait::until([&] { return listing.over(); }, (layout.timeoutS + slackS) * 1000);
    result.listed = listing.listed();
    result.complete = listing.complete();
    result.note = listing.note();
    result.listingGapMs = monitor.takePhaseGapMs();
    result.lastEntryS = SimLog::seconds(driver.lastNewEntryUs() - t0);
    // The window has taken the registry in once its thread has not stalled for a while and
    // neither it (its reader's thread included) nor the simulator is still working.
    if (Wait::until(
            [&] {
                return monitor.quietForMs() >= layout.quietMs && cpu.msSinceBusy() >= cpuQuietMs;
            },
            settleTimeoutMs)) {
        const qint64 lastStallUs = SimLog::nowUs() - qint64(monitor.quietForMs() * 1000);
        result.settledS = SimLog::seconds(qMax(lastStallUs, cpu.lastBusyUs()) - t0);
        result.settledRssMb = GuiMonitor::rssMb();
        result.settledPeakRssMb = GuiMonitor::peakRssMb();
    }
    result.settlingGapMs = monitor.takePhaseGapMs();
    if (layout.untilSettled)
        return result;

    // Every node lists endpoints of each of the three formats; opened before the changes
    // below, whose grains it then follows too.
    result.expectedReceivers = 3 * layout.nodes * layout.endpoints;
    measurePlantWindow(window.get(), layout.prefix + QStringLiteral("-42"), &result);

    QNetworkAccessManager manager;
    const QStringList addresses = sim.addresses();
    // An outside patch: node 1's first video sender to node 2's first video receiver,
    // through node 2's Connection API.
    const QString senderNode = layout.prefix + QStringLiteral("-1");
    const QString receiverNode = layout.prefix + QStringLiteral("-2");
    if (layout.nodes < 2 || !driver.chooseNodes(senderNode, receiverNode)) {
        result.patchNote = QStringLiteral("the two nodes were not listed");
    } else {
        const QString senderId = idByEntry(manager, addresses.at(0), QStringLiteral("senders"),
                                           driver.transmitterText());
        const QString receiverId = idByEntry(manager, addresses.at(1), QStringLiteral("receivers"),
                                             driver.receiverText());
        // What the row shows of the receiver before the patch.
        Wait::until([&] { return !driver.receiverStatus().isEmpty(); }, statusTimeoutMs);
        const QString before = driver.receiverStatus();
        result.choosingGapMs = monitor.takePhaseGapMs();
        const QByteArray body
            = QJsonDocument(QJsonObject {{QStringLiteral("sender_id"), senderId},
                                         {QStringLiteral("master_enable"), true},
                                         {QStringLiteral("activation"),
                                          QJsonObject {{QStringLiteral("mode"),
                                                        QStringLiteral("activate_immediate")}}}})
                  .toJson(QJsonDocument::Compact);
        const Exchange patched = exchange(
            manager, "PATCH",
            QUrl(QStringLiteral("http://%1/x-nmos/connection/v1.1/single/receivers/%2/staged")
                     .arg(addresses.at(1), receiverId)),
            body);
        if (senderId.isEmpty() || receiverId.isEmpty() || patched.status != 200) {
            result.patchNote = QStringLiteral("the PATCH failed (%1)").arg(patched.status);
        } else if (Wait::until([&] { return driver.receiverStatus() != before; },
                               changeTimeoutMs)) {
            result.patchShownMs = msSince(patched.sentUs);
            result.patchNote
                = QStringLiteral("status \"%1\", was \"%2\"").arg(driver.receiverStatus(), before);
        } else {
            result.patchNote = QStringLiteral("the receiver's status stayed \"%1\" for %2 s")
                                   .arg(before)
                                   .arg(changeTimeoutMs / 1000);
        }
    }

    result.patchGapMs = monitor.takePhaseGapMs();

    // A node added to the running plant: all its entries in both lists.
    const Exchange added
        = exchange(manager, "POST", QUrl(sim.controlUrl() + QStringLiteral("/nodes")));
    const QString label
        = QJsonDocument::fromJson(added.body).object().value(QLatin1String("label")).toString();
    if (added.status != 201 || label.isEmpty()) {
        result.nodeNote = QStringLiteral("the simulator added no node (%1)").arg(added.status);
    } else if (Wait::until([&] { return driver.listedOf(label) >= 2 * layout.endpoints; },
                           changeTimeoutMs)) {
        result.nodeShownMs = msSince(added.sentUs);
    } else {
        result.nodeNote = QStringLiteral("%1 of its %2 entries after %3 s")
                              .arg(driver.listedOf(label))
                              .arg(2 * layout.endpoints)
                              .arg(changeTimeoutMs / 1000);
    }

    result.nodeGapMs = monitor.takePhaseGapMs();
    result.largestGapMs = monitor.largestGapMs();
    result.peakRssMb = GuiMonitor::peakRssMb();
    result.peakDescriptors = monitor.peakDescriptors();
    // The window goes before the simulator: losing the registry is not what is measured.
    return result;
}
