#pragma once

#include "nmos/nmosclient.h"

#include <QJsonArray>
#include <QList>
#include <QString>

// The device-list entries of one node, made from its Node API (IS-04 v1.3) lists, whose
// resources without an IS-04 id are left out beforehand. Entries read
// "<nodeName> (<shownAddress>-<label>)", the address without "https://"; their records carry
// the node address itself.
namespace NodeEntries {

// The video senders: those whose flow is a video flow; of several with one label the first
// wins, and senders of other formats use up no label. In the order of "/senders/".
QList<SenderConnection> videoSenders(const QJsonArray &flows, const QJsonArray &senders,
                                     const QString &address, const QString &nodeName,
                                     const QString &shownAddress);

// The video receivers. The label is taken before the format is tested: a receiver of any
// format uses up its label, so an earlier audio receiver hides a later video receiver of the
// same label. In the order of "/receivers/".
QList<ReceiverConnection> videoReceivers(const QJsonArray &receivers, const QString &address,
                                         const QString &nodeName, const QString &shownAddress);

} // namespace NodeEntries
