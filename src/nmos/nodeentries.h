#pragma once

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

// connectionApis: the Connection API each device's controls name, by device id.
Listed entries(const NodeResources &node, const QString &address, const QString &nodeName,
               const QString &shownAddress, const QHash<QString, QString> &connectionApis = {});

// The same from a node's own "/flows/" and "/senders/", or its "/receivers/".
QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress);
QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress);

} // namespace NodeEntries
