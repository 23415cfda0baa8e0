#include "nmos/registryentries.h"

#include "nmos/devicecontrols.h"
#include "nmos/nmosapi.h"
#include "nmos/nodeaddress.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

const QString videoUrn = QStringLiteral("urn:x-nmos:format:video");

QString text(const QJsonObject &resource, const char *key)
{
    return resource.value(QLatin1String(key)).toString();
}

QString displayText(const QString &nodeName, const QString &address, const QString &label)
{
    return nodeName + QLatin1String(" (") + address + QLatin1Char('-') + label + QLatin1Char(')');
}

// The Connection API a device names, v1.1 or v1.0, by the one rule for it.
QString connectionApiHref(const QJsonObject &device)
{
    const ConnectionControl control
        = connectionControlOf(device.value(QLatin1String("controls")).toArray());
    return control.kind == ConnectionControl::Kind::Named ? control.href.toString() : QString();
}

// What a node's entries take from one of its devices.
struct NodeDevice
{
    bool ofNode = false;
    QString connectionApi;
};

template <typename Entry> void sortAndDeduplicate(QList<Entry> &entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.connection.displayText < b.connection.displayText;
    });
    auto last = std::unique(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.connection.displayText == b.connection.displayText;
    });
    entries.erase(last, entries.end());
}

} // namespace

namespace {

// The node address and the address as entries show it of the node's first http endpoint in
// api.endpoints, else of its first https one: the forms the peer-to-peer path gives a node
// found at that host and port, so that one node is one address whichever way it was found.
struct NodeEndpoint
{
    QString address;
    QString shown;
};

NodeEndpoint nodeEndpoint(const QJsonObject &node)
{
    const QJsonArray endpoints
        = node.value(QLatin1String("api")).toObject().value(QLatin1String("endpoints")).toArray();
    for (const QLatin1String protocol : {QLatin1String("http"), QLatin1String("https")}) {
        for (const QJsonValue &value : endpoints) {
            const QJsonObject endpoint = value.toObject();
            const QString host = text(endpoint, "host");
            const int port = endpoint.value(QLatin1String("port")).toInt(-1);
            if (text(endpoint, "protocol") != protocol || host.isEmpty() || port <= 0
                || port >= 65536)
                continue;
            const QString address = NodeAddress(host, port).toString();
            return {protocol == QLatin1String("https") ? NmosApi::httpsPrefix + address : address,
                    host + QLatin1Char(':') + QString::number(port)};
        }
    }
    return {};
}

} // namespace

QString registryNodeName(const QJsonObject &node, const QString &nodeId)
{
    QString name = text(node, "label");
    if (name.isEmpty())
        name = text(node, "hostname");
    return name.isEmpty() ? nodeId : name;
}

QString registryNodeAddress(const QJsonObject &node)
{
    return nodeEndpoint(node).address;
}

RegistryEntries registryNodeEntries(const RegistryResources &resources, const QString &nodeId,
                                    QStringList senderIds, QStringList receiverIds)
{
    RegistryEntries entries;
    const QJsonObject node = resources.nodes.value(nodeId);
    const NodeEndpoint endpoint = nodeEndpoint(node);
    const QString &address = endpoint.address;
    if (address.isEmpty())
        return entries;
    const QString name = registryNodeName(node, nodeId);

    // A node's few devices each hold many of its senders and receivers: each is looked up in
    // the plant's devices once.
    QHash<QString, NodeDevice> devices;
    const auto deviceOf = [&](const QJsonObject &resource) -> const NodeDevice & {
        const QString id = text(resource, "device_id");
        auto found = devices.find(id);
        if (found == devices.end()) {
            const QJsonObject device = resources.devices.value(id);
            found = devices.insert(id,
                                   {text(device, "node_id") == nodeId, connectionApiHref(device)});
        }
        return *found;
    };

    std::sort(senderIds.begin(), senderIds.end());
    QSet<QString> senderLabels;
    for (const QString &id : qAsConst(senderIds)) {
        const QJsonObject sender = resources.senders.value(id);
        const NodeDevice &device = deviceOf(sender);
        if (!device.ofNode)
            continue;
        const QJsonObject flow = resources.flows.value(text(sender, "flow_id"));
        if (text(flow, "format") != videoUrn)
            continue;
        const QString label = text(sender, "label");
        if (label.isEmpty() || senderLabels.contains(label))
            continue;
        senderLabels.insert(label);
        entries.senders.append({{id, label, text(sender, "manifest_href"), address,
                                 displayText(name, endpoint.shown, label), device.connectionApi},
                                nodeId});
    }

    std::sort(receiverIds.begin(), receiverIds.end());
    QSet<QString> receiverLabels;
    for (const QString &id : qAsConst(receiverIds)) {
        const QJsonObject receiver = resources.receivers.value(id);
        const NodeDevice &device = deviceOf(receiver);
        if (!device.ofNode)
            continue;
        const QString label = text(receiver, "label");
        if (label.isEmpty() || receiverLabels.contains(label))
            continue;
        receiverLabels.insert(label);
        if (text(receiver, "format") != videoUrn)
            continue;
        entries.receivers.append(
            {{id, label, address, displayText(name, endpoint.shown, label), device.connectionApi},
             nodeId});
    }
    sortAndDeduplicate(entries.senders);
    sortAndDeduplicate(entries.receivers);
    return entries;
}

RegistryEntries registryEntries(const RegistryResources &resources)
{
    QHash<QString, QStringList> sendersByNode;
    for (auto it = resources.senders.cbegin(); it != resources.senders.cend(); ++it) {
        const QJsonObject device = resources.devices.value(text(*it, "device_id"));
        sendersByNode[text(device, "node_id")].append(it.key());
    }
    QHash<QString, QStringList> receiversByNode;
    for (auto it = resources.receivers.cbegin(); it != resources.receivers.cend(); ++it) {
        const QJsonObject device = resources.devices.value(text(*it, "device_id"));
        receiversByNode[text(device, "node_id")].append(it.key());
    }

    RegistryEntries entries;
    for (auto it = resources.nodes.cbegin(); it != resources.nodes.cend(); ++it) {
        const RegistryEntries node = registryNodeEntries(
            resources, it.key(), sendersByNode.value(it.key()), receiversByNode.value(it.key()));
        entries.senders += node.senders;
        entries.receivers += node.receivers;
    }
    sortAndDeduplicate(entries.senders);
    sortAndDeduplicate(entries.receivers);
    return entries;
}
