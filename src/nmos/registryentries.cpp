/*
 * Reads from a node's JSON the address it is reached at and the name it is shown under, falling
 * back step by step when a field is empty.
 */
#include "nmos/registryentries.h"

#include "nmos/nmosapi.h"
#include "nmos/nmosfields.h"
#include "nmos/nodeaddress.h"

#include <QJsonArray>

RegistryNodeEndpoint registryNodeEndpoint(const QJsonObject &node)
{
    const QJsonArray endpoints
        = node.value(NmosField::api).toObject().value(NmosField::endpoints).toArray();
    // The protocol is the outer loop, so an http endpoint wins even when an https one stands
    // before it in the array.
    for (const QLatin1String protocol : {QLatin1String("http"), QLatin1String("https")}) {
        for (const QJsonValue &value : endpoints) {
            const QJsonObject endpoint = value.toObject();
            const QString host = NmosField::text(endpoint, NmosField::host);
            // A missing or non-numeric port becomes -1, which the range check below skips like 0
            // or 65536.
            const int port = endpoint.value(NmosField::port).toInt(-1);
            if (NmosField::text(endpoint, NmosField::protocol) != protocol || host.isEmpty()
                || port <= 0 || port >= 65536)
                continue;
            const QString address = NodeAddress(host, port).toString();
            return {protocol == QLatin1String("https") ? NmosApi::httpsPrefix + address : address,
                    host + QLatin1Char(':') + QString::number(port)};
        }
    }
    return {};
}

QString registryNodeName(const QJsonObject &node, const QString &nodeId)
{
    QString name = NmosField::text(node, NmosField::label);
    if (name.isEmpty())
        name = NmosField::text(node, NmosField::hostname);
    return name.isEmpty() ? nodeId : name;
}
