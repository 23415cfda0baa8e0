#include "nmos/registryentries.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace {

const QString videoUrn = QStringLiteral("urn:x-nmos:format:video");
const QString connectionControl = QStringLiteral("urn:x-nmos:control:sr-ctrl/v1.1");

QString text(const QJsonObject &resource, const char *key)
{
    return resource.value(QLatin1String(key)).toString();
}

QString displayText(const QString &nodeName, const QString &address, const QString &label)
{
    return nodeName + QLatin1String(" (") + address + QLatin1Char('-') + label + QLatin1Char(')');
}

QString connectionApiHref(const QJsonObject &device)
{
    for (const QJsonValue &control : device.value(QLatin1String("controls")).toArray()) {
        const QJsonObject entry = control.toObject();
        const QString href = text(entry, "href");
        if (text(entry, "type") == connectionControl
            && (href.startsWith(QLatin1String("http://"))
                || href.startsWith(QLatin1String("https://"))))
            return href;
    }
    return {};
}

// Where and under which name a node is listed.
struct NodeInfo
{
    QString address;
    QString name;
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

QList<QString> sortedIds(const QHash<QString, QJsonObject> &resources)
{
    QList<QString> ids = resources.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

QString registryNodeAddress(const QJsonObject &node)
{
    const QJsonArray endpoints
        = node.value(QLatin1String("api")).toObject().value(QLatin1String("endpoints")).toArray();
    for (const QJsonValue &value : endpoints) {
        const QJsonObject endpoint = value.toObject();
        const QString host = text(endpoint, "host");
        const int port = endpoint.value(QLatin1String("port")).toInt(-1);
        if (text(endpoint, "protocol") == QLatin1String("http") && !host.isEmpty() && port > 0
            && port < 65536)
            return host + QLatin1Char(':') + QString::number(port);
    }
    return {};
}

RegistryEntries registryEntries(const RegistryResources &resources)
{
    QHash<QString, NodeInfo> nodes;
    for (auto it = resources.nodes.cbegin(); it != resources.nodes.cend(); ++it) {
        const QString address = registryNodeAddress(*it);
        if (address.isEmpty())
            continue;
        QString name = text(*it, "label");
        if (name.isEmpty())
            name = text(*it, "hostname");
        if (name.isEmpty())
            name = it.key();
        nodes.insert(it.key(), {address, name});
    }

    RegistryEntries entries;
    QHash<QString, QSet<QString>> senderLabelsByNode;
    for (const QString &id : sortedIds(resources.senders)) {
        const QJsonObject sender = resources.senders.value(id);
        const QJsonObject device = resources.devices.value(text(sender, "device_id"));
        const QString nodeId = text(device, "node_id");
        const auto node = nodes.constFind(nodeId);
        if (node == nodes.constEnd())
            continue;
        const QJsonObject flow = resources.flows.value(text(sender, "flow_id"));
        if (text(flow, "format") != videoUrn)
            continue;
        const QString label = text(sender, "label");
        QSet<QString> &used = senderLabelsByNode[nodeId];
        if (label.isEmpty() || used.contains(label))
            continue;
        used.insert(label);
        entries.senders.append({{id, label, text(sender, "manifest_href"), node->address,
                                 displayText(node->name, node->address, label)},
                                nodeId,
                                connectionApiHref(device)});
    }

    QHash<QString, QSet<QString>> receiverLabelsByNode;
    for (const QString &id : sortedIds(resources.receivers)) {
        const QJsonObject receiver = resources.receivers.value(id);
        const QJsonObject device = resources.devices.value(text(receiver, "device_id"));
        const QString nodeId = text(device, "node_id");
        const auto node = nodes.constFind(nodeId);
        if (node == nodes.constEnd())
            continue;
        const QString label = text(receiver, "label");
        QSet<QString> &used = receiverLabelsByNode[nodeId];
        if (label.isEmpty() || used.contains(label))
            continue;
        used.insert(label);
        if (text(receiver, "format") != videoUrn)
            continue;
        entries.receivers.append(
            {{id, label, node->address, displayText(node->name, node->address, label)},
             nodeId,
             connectionApiHref(device)});
    }

    sortAndDeduplicate(entries.senders);
    sortAndDeduplicate(entries.receivers);
    return entries;
}
