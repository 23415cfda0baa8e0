#include "app/nodemerge.h"

#include "app/applogging.h"
#include "app/devicelists.h"
#include "nmos/nmosapi.h"

#include <QUrl>

Q_LOGGING_CATEGORY(lcDevices, "patchdeck.devices")

NodeMerge::NodeMerge(DeviceLists *lists, QObject *parent) : QObject(parent), lists(lists) { }

bool NodeMerge::isIdle() const
{
    return queue.isIdle() && lists->isSettled();
}

void NodeMerge::mergeDiscovered(const QString &serviceName, const QUrl &url)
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
    // Discovery's entries take the place of a manual device's at the same address.
    lists->addDiscoveredAddress(address);
    queue.list({address, serviceName, shown, version}, [this](const NodeListing::Result &result) {
        lists->addSenders(result.senders);
        lists->addReceivers(result.receivers);
    });
}

void NodeMerge::mergeManual(const ManualDevice &device, std::function<bool()> stillWanted)
{
    const QString key = device.nodeAddress();
    if (lists->isDiscovered(key))
        return;
    qCDebug(lcDevices).noquote() << "Probing manual device:" << device.key();
    if (key.isEmpty()) {
        qCWarning(lcDevices).noquote() << "Not a node address:" << device.key();
        return;
    }
    queue.list({key, device.address, device.key()},
               [this, key, stillWanted](const NodeListing::Result &result) {
                   if (stillWanted && !stillWanted())
                       return;
                   lists->addManualNode(key, result.hasSenders || result.hasReceivers,
                                        result.senders, result.receivers);
               });
}
