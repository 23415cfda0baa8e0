#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class QUrl;

// Tells when a discovered node's senders or receivers change: peer-to-peer nodes bump their
// "ver_snd" and "ver_rcv" TXT values on every change of those lists (IS-04 v1.3 "Discovery:
// Peer-to-Peer Operation", ver_ records). Fed by the mDNS browser's signals.
class NodeVersionWatch : public QObject
{
    Q_OBJECT

public:
    explicit NodeVersionWatch(QObject *parent = nullptr);

    // An announcement of the service, with its TXT values.
    void serviceAnnounced(const QString &serviceName, const QMap<QString, QString> &txt);
    // A node API URL the service was resolved to; the node is known by that address.
    void serviceResolved(const QString &serviceName, const QUrl &url);
    void serviceRemoved(const QString &serviceName);

signals:
    // The node ("host:port") lists other senders or receivers, or the same ones changed.
    void nodeChanged(const QString &nodeAddress);

private:
    struct Seen
    {
        QString senders;
        QString receivers;
        QSet<QString> addresses;
    };
    // One entry per service present on the network; gone with its goodbye.
    QHash<QString, Seen> services;
};
