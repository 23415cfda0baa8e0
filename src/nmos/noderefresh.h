#pragma once

#include "nmos/endpointresource.h"
#include "nmos/endpointstatus.h"
#include "nmos/listrequest.h"
#include "nmos/subscriptionstatus.h"

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <optional>

class KnownNodes;
class QNetworkAccessManager;

// A node's senders list as last read, which saves reading it again to name one of them.
struct HeldSenders
{
    QString nodeAddress;
    QVector<EndpointResource> senders;
};

// One refresh of the status lines of the rows that show one node: one GET of each list the
// rows need, then at most one GET of the sending node's "/senders/" to name the sender that
// the receiver row's device receives. Deleting it aborts what is still in flight.
class NodeRefresh : public QObject
{
    Q_OBJECT

public:
    // An endpoint id is that of the row's chosen entry, empty for a typed address; no value
    // leaves the row out.
    NodeRefresh(QNetworkAccessManager *manager, const KnownNodes *knownNodes,
                const QString &nodeAddress, std::optional<QString> senderId,
                std::optional<QString> receiverId, const HeldSenders &held,
                QObject *parent = nullptr);

    void start();

    const QString &nodeAddress() const { return address; }
    // Valid once finished, for the rows asked for.
    const EndpointStatus &transmitterStatus() const { return txStatus; }
    const EndpointStatus &receiverStatus() const { return rxStatus; }
    // The node's senders, when the transmitter row read them.
    const std::optional<QVector<EndpointResource>> &senders() const { return sendersRead; }

signals:
    void finished();

private:
    using Step = void (NodeRefresh::*)();
    // Reads the list into the result; the step runs once every read started is done.
    void get(const char *list, const QString &node, ListResult *into, Step then);
    void onListsRead();
    void finishTransmitter();
    // False while the sending node's senders are still to be read.
    bool finishReceiver();
    void onSendingNodeRead();
    QString labelOf(const QString &node) const;

    QNetworkAccessManager *manager;
    const KnownNodes *knownNodes;
    QString address;
    std::optional<QString> senderId;
    std::optional<QString> receiverId;
    HeldSenders held;
    // The Node API version the node is spoken to in, as the refresh began.
    QString version;

    int pending = 0;
    ListResult sendersList;
    ListResult flowsList;
    ListResult receiversList;
    QString sendingNode;
    ListResult sendingNodeSenders;
    std::optional<QVector<EndpointResource>> sendersRead;
    SubscriptionStatus::Receiving receiving;

    EndpointStatus txStatus;
    EndpointStatus rxStatus;
};
