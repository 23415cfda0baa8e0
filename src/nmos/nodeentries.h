#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/endpointrecords.h"
#include "nmos/endpointresource.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>

// The device-list entries of one node by the endpoint rules, whichever API its resources
// came from. Entries read "<nodeName> (<shownAddress>-<label>)", the address without
// "https://" and the label as the rules list it, which the records carry too, with the node
// address. Resources without an IS-04 id are
// left out beforehand.
namespace NodeEntries {

struct Listed
{
    QList<SenderConnection> senders;
    QList<ReceiverConnection> receivers;
};

// controls: where each device is controlled, by device id. An entry gets the Connection API
// its device names; one of a device that names controls but none usable is marked (its text
// ends in notControllableMark); a device not given leaves the node address's.
using DeviceControls = QHash<QString, ConnectionControl>;
Listed entries(const NodeResources &node, const QString &address, const QString &nodeName,
               const QString &shownAddress, const DeviceControls &controls = {});

// The same from a node's own "/flows/" and "/senders/", or its "/receivers/".
QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress,
                                     const DeviceControls &controls = {});
QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress,
                                         const DeviceControls &controls = {});

} // namespace NodeEntries
