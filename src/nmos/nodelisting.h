#pragma once

#include "nmos/nmosclient.h"
#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The device-list entries of one node, asked for without waiting: "/senders/", "/flows/",
// "/receivers/" and "/devices/" of its Node API, each once and all at once, in the version
// discovery chose or else the highest the node's "/x-nmos/node/" lists, asked for first. The
// entries follow the rules of NodeEntries and carry their device's Connection API. finished() comes
// once, from the event loop, and the listing deletes itself right after it; deleting it before
// aborts its requests. Long answers are parsed and checked on a worker thread, so that the window
// keeps its turns meanwhile.
class NodeListing : public QObject
{
    Q_OBJECT

public:
    struct Node
    {
        QString address; // host or host:port, as the URLs take it
        QString name; // the first part of every entry's text
        QString shownAddress; // the address as the entries' texts show it
        // The Node API version to speak; empty: the node's listing of versions decides.
        QString version = {};
    };

    struct Result
    {
        // The node's "/senders/" ("/receivers/") is a non-empty array.
        bool hasSenders = false;
        bool hasReceivers = false;
        QList<SenderConnection> senders;
        QList<ReceiverConnection> receivers;
        // Why "/senders/" or "/receivers/" was not read (the first failure); empty when both
        // were.
        QString failure = {};
    };

    // Lists per node; one more for a node whose version is asked for first.
    static constexpr int requestsPerNode = 4;

    NodeListing(QNetworkAccessManager *manager, const Node &node, QObject *parent = nullptr);
    ~NodeListing() override;

    const Node &node() const { return target; }

signals:
    void finished(const NodeListing::Result &result);

private:
    enum List { Senders, Flows, Receivers, Devices, ListCount };

    void onVersions(const NmosReply::Result &reply);
    void listAll(QNetworkAccessManager *manager);
    void onListed(List list, const NmosReply::Result &reply);
    void finish(Result result);

    Node target;
    QByteArray bodies[ListCount];
    int pending = ListCount;
    QString failure;
    QFutureWatcher<Result> *worker = nullptr;
};

Q_DECLARE_METATYPE(NodeListing::Result)
