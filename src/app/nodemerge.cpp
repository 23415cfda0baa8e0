#include "app/nodemerge.h"

#include "app/applogging.h"
#include "app/devicelists.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosreply.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QUrl>

Q_LOGGING_CATEGORY(lcDevices, "patchdeck.devices")

NodeMerge::NodeMerge(DeviceLists *lists, QObject *parent) : QObject(parent), lists(lists) { }

bool NodeMerge::isIdle() const
{
    return selfFetches == 0 && queue.isIdle() && lists->isSettled();
}

void NodeMerge::mergeDiscovered(const QString &serviceName, const QUrl &url, const QString &nodeId)
{
    qCDebug(lcDevices).noquote() << "mDNS found NMOS Node:" << serviceName << url.toString();
    // The self URL names the version discovery chose from the node's "api_ver"; every
    // request to the node speaks it.
    const QString version = NmosApi::nodeApiVersion(url);
    if (!NodeApiVersion::spoken().contains(version)) {
        qCWarning(lcDevices).noquote()
            << "Not usable:" << serviceName << "offers Node API" << version << "and none of"
            << NodeApiVersion::spoken().join(QLatin1Char(','));
        return;
    }
    // Requests go to the resolved address and port as they are, never to a re-reading of the
    // joined text, which for IPv6 is ambiguous; the entries show the joined text. A node
    // announced with api_proto=https keeps being spoken to over https.
    const QString address = NmosApi::addressOf(url);
    const QString shown
        = url.host(QUrl::FullyDecoded) + QLatin1Char(':') + QString::number(url.port());
    QSet<QString> &addresses = serviceAddresses[serviceName];
    // The service reported again, elsewhere: its node's address changed.
    const bool moved = !addresses.isEmpty() && !addresses.contains(address);
    if (!addresses.contains(address)) {
        addresses.insert(address);
        ++servicesAt[address];
    }
    // Discovery's entries take the place of a manual device's at the same address.
    lists->addDiscoveredAddress(address, nodeId);
    queue.list({address, serviceName, shown, version},
               [this, serviceName, address, moved](const NodeListing::Result &result) {
                   // A service that went while its node was asked lists nothing.
                   if (!serviceAddresses.value(serviceName).contains(address))
                       return;
                   lists->addSenders(result.senders);
                   lists->addReceivers(result.receivers);
                   if (moved)
                       lists->nodeMoved(address);
               });
}

void NodeMerge::removeDiscovered(const QString &serviceName)
{
    const QSet<QString> addresses = serviceAddresses.take(serviceName);
    for (const QString &address : addresses) {
        const auto count = servicesAt.find(address);
        if (count != servicesAt.end() && --*count > 0)
            continue;
        servicesAt.remove(address);
        qCDebug(lcDevices).noquote() << "mDNS lost NMOS Node:" << serviceName << address;
        lists->removeDiscoveredAddress(address);
    }
}

void NodeMerge::mergeManual(const ManualDevice &device, std::function<bool()> stillWanted,
                            std::function<void(const QString &failure)> nothingListed)
{
    const QString key = device.nodeAddress();
    if (lists->isDiscovered(key))
        return;
    qCDebug(lcDevices).noquote() << "Probing manual device:" << device.key();
    if (key.isEmpty()) {
        qCWarning(lcDevices).noquote() << "Not a node address:" << device.key();
        if (nothingListed)
            nothingListed(QStringLiteral("not a node address"));
        return;
    }
    // The node's id first, so that the node found by another source too stays one entry.
    ++selfFetches;
    NmosReply *self = NmosReply::get(nullptr, QUrl(NmosApi::nodeUrl(key, QLatin1String("/self"))),
                                     NmosReply::documentLimit, this);
    connect(self, &NmosReply::finished, this,
            [this, device, key, stillWanted, nothingListed](const NmosReply::Result &answer) {
                --selfFetches;
                // IS-04 resource_core: "id" is the node's id.
                const QString id = QJsonDocument::fromJson(answer.body)
                                       .object()
                                       .value(QLatin1String("id"))
                                       .toString();
                const QString nodeId = answer.ok() && NmosApi::isResourceId(id) ? id : QString();
                // Entries show the address without its scheme, as a discovered node's do.
                queue.list({key, NmosApi::displayAddress(device.address),
                            NmosApi::displayAddress(device.key())},
                           [this, key, nodeId, stillWanted,
                            nothingListed](const NodeListing::Result &result) {
                               if (stillWanted && !stillWanted())
                                   return;
                               const bool answered = result.hasSenders || result.hasReceivers;
                               lists->addManualNode(key, answered, result.senders, result.receivers,
                                                    nodeId);
                               if (!answered && nothingListed)
                                   nothingListed(result.failure);
                           });
            });
}
