#pragma once

#include "mdns/abstractserver.h"
#include "mdns/cache.h"
#include "mdns/service.h"
#include "mdns/timer.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

namespace QMdnsEngine {

/// Browses one DNS-SD service type, e.g. "_nmos-node._tcp.local.", with continuous querying
/// (RFC 6762 section 5.2). A service is added once its SRV and TXT records are known. For
/// "_services._dns-sd._udp.local." it browses every type announced on the network, at most
/// MaximumTypes at a time: a new type beyond them drops the type idle longest, whose services
/// are reported removed. The services of a browser are bounded by its cache.
class Browser : public QObject
{
    Q_OBJECT

public:
    /// A plant network announces a few dozen types; more is a flood, and each type browser
    /// looks at every datagram.
    static constexpr int MaximumTypes = 128;

    /// Browses \a type on \a server. Without \a cache the browser keeps its own.
    Browser(AbstractServer *server, const QByteArray &type, Cache *cache = nullptr,
            QObject *parent = nullptr);

signals:
    void serviceAdded(const QMdnsEngine::Service &service);
    /// Host, port or TXT attributes of a known service changed.
    void serviceUpdated(const QMdnsEngine::Service &service);
    /// The service said goodbye or its records expired.
    void serviceRemoved(const QMdnsEngine::Service &service);

private:
    void onMessageReceived(const Message &message);
    void onShouldQuery(const Record &record);
    void onRecordExpired(const Record &record);
    void onQueryTimeout();
    void query(const QList<Query> &queries);
    bool isInstance(const QByteArray &name) const;
    bool hasPointerTo(const QByteArray &instance) const;
    /// \a source is null when no message changed the instance (a record expired).
    void updateInstance(const QByteArray &instance, const QHostAddress &source);
    void removeInstance(const QByteArray &instance);
    Browser *addType(const QByteArray &type);
    void dropIdlestType();

    QPointer<AbstractServer> m_server;
    QByteArray m_type;
    QPointer<Cache> m_cache;
    bool m_enumerating;
    Timer m_queryTimer;
    qint64 m_queryInterval = 1000;
    // Reported services, and when SRV and TXT of an incomplete instance were last asked for
    // and the interval until they may be asked again, by folded instance name.
    struct InstanceQuery
    {
        qint64 last;
        qint64 interval;
    };
    QHash<QByteArray, Service> m_services;
    QHash<QByteArray, InstanceQuery> m_instanceQueries;
    QHash<QByteArray, Browser *> m_typeBrowsers;
    // When each type browser was added or last reported a service, by folded type.
    QHash<QByteArray, qint64> m_typeActivity;
};

} // namespace QMdnsEngine
