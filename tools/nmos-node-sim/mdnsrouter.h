#pragma once

#include "mdns/abstractserver.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class MdnsRouter;

// One node's view of the multicast DNS server: it gets only the messages that name what the
// node has sent, so that thousands of nodes in one process do not each look at every
// datagram.
class MdnsChannel : public QMdnsEngine::AbstractServer
{
    Q_OBJECT

public:
    void sendMessage(const QMdnsEngine::Message &message) override;
    void sendMessageToAll(const QMdnsEngine::Message &message) override;

signals:
    // The first response that carries a live SRV record has gone out.
    void announced();

private:
    friend class MdnsRouter;
    MdnsChannel(MdnsRouter *router, QObject *parent);

    MdnsRouter *router;
    bool hasAnnounced = false;
};

// Shares one multicast DNS server among many channels. A channel owns the names of the
// answer and authority records it sends; a received query goes to the owners of its
// questions' names and of its known answers' names (a PTR record's target), each owner given
// only those, and a received response to the owners of its records' names (PTR records
// aside: those are shared by every node of the type and no responder acts on them).
class MdnsRouter : public QObject
{
    Q_OBJECT

public:
    explicit MdnsRouter(QMdnsEngine::AbstractServer *server, QObject *parent = nullptr);

    // Owned by the router.
    MdnsChannel *addChannel();

private:
    friend class MdnsChannel;
    void learn(MdnsChannel *channel, const QMdnsEngine::Message &message);
    void route(const QMdnsEngine::Message &message);
    void routeQuery(const QMdnsEngine::Message &message);

    QMdnsEngine::AbstractServer *server;
    // By folded name (RFC 6762 section 16: ASCII letters compare without case).
    QHash<QByteArray, QSet<MdnsChannel *>> owners;
};
