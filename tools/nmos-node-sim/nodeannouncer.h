#pragma once

#include "resourcekind.h"

#include "mdns/provider.h"
#include "mdns/service.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace QMdnsEngine {
class AbstractServer;
class Hostname;
} // namespace QMdnsEngine

// Announces one node as "_nmos-node._tcp" (IS-04 v1.3 Node API, DNS-SD advertisement) with
// the TXT attributes "api_proto", "api_ver", "api_auth" and "pri", and the "ver_" counters
// that tell peer-to-peer clients which resources changed.
class NodeAnnouncer : public QObject
{
    Q_OBJECT

public:
    NodeAnnouncer(QMdnsEngine::AbstractServer *server, QMdnsEngine::Hostname *hostname,
                  const QString &instanceName, quint16 port, int priority,
                  const QStringList &apiVersions = {QStringLiteral("v1.3")},
                  QObject *parent = nullptr);

    QMdnsEngine::Service service() const { return current; }

    void resourceChanged(ResourceKind kind);

private:
    QMdnsEngine::Provider provider;
    QMdnsEngine::Service current;
};
