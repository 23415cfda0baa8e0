#include "app/nodemerge.h"

#include "app/applogging.h"
#include "app/devicelists.h"

#include <QUrl>

NodeMerge::NodeMerge(DeviceLists *lists, QObject *parent) : QObject(parent), lists(lists)
{
    connect(&queue, &NodeListingQueue::idle, this, &NodeMerge::idle);
}

void NodeMerge::mergeDiscovered(const QString &serviceName, const QUrl &url)
{
    qCDebug(lcDevices).noquote() << "mDNS found NMOS Node:" << serviceName << url.toString();
    const QString address
        = url.host(QUrl::FullyDecoded) + QLatin1Char(':') + QString::number(url.port());
    // Discovery's entries take the place of a manual device's at the same address.
    lists->addDiscoveredAddress(address);
    queue.list({address, serviceName, address}, [this](const NodeListing::Result &result) {
        lists->addSenders(result.senders);
        lists->addReceivers(result.receivers);
    });
}

void NodeMerge::mergeManual(const ManualDevice &device, std::function<bool()> stillWanted)
{
    const QString key = device.key();
    if (lists->isDiscovered(key))
        return;
    qCDebug(lcDevices).noquote() << "Probing manual device:" << key;
    queue.list({key, device.address, key},
               [this, key, stillWanted](const NodeListing::Result &result) {
                   if (stillWanted && !stillWanted())
                       return;
                   lists->addManualNode(key, result.hasSenders || result.hasReceivers,
                                        result.senders, result.receivers);
               });
}
