#include "app/registryreader.h"

#include "app/applogging.h"
#include "nmos/queryapiclient.h"
#include "nmos/registryentries.h"

namespace {

DeviceLists::RegistryNode listNode(const QString &nodeId, const RegistryEntries &entries,
                                   const QString &address)
{
    DeviceLists::RegistryNode node {nodeId, address, {}, {}};
    node.senders.reserve(entries.senders.size());
    for (const RegistrySender &sender : entries.senders)
        node.senders.append(sender.connection);
    node.receivers.reserve(entries.receivers.size());
    for (const RegistryReceiver &receiver : entries.receivers)
        node.receivers.append(receiver.connection);
    return node;
}

} // namespace

RegistryReader::RegistryReader(const QUrl &baseUrl, QObject *parent)
    : QObject(parent), baseUrl(baseUrl)
{
    qRegisterMetaType<ReadRegistryNodes>();
    qRegisterMetaType<QueryExchangeResult>();
}

RegistryReader::~RegistryReader() = default;

void RegistryReader::start()
{
    client = new QueryApiClient(baseUrl, this);
    connect(client, &QueryApiClient::listed, this, &RegistryReader::onListed);
    connect(client, &QueryApiClient::changed, this, &RegistryReader::onChanged);
    connect(client, &QueryApiClient::exchangeFailed, this, &RegistryReader::exchangeFailed);
    connect(client, &QueryApiClient::statusTextChanged, this, &RegistryReader::statusTextChanged);
    client->start();
}

void RegistryReader::onListed(const QueryListing &listing)
{
    if (listing.complete)
        qCInfo(lcDevices).noquote() << "Registry listed" << listing.resources.size() << "of"
                                    << queryResourcePath(listing.type);
    emitNodes(state.apply(listing));
}

void RegistryReader::onChanged(QueryResourceType type, const QVector<ResourceChange> &changes)
{
    const QSet<QString> touched = state.apply(type, changes);
    emitNodes(touched);
    if (type != QueryResourceType::Senders && type != QueryResourceType::Receivers)
        return;
    for (const QString &nodeId : touched) {
        const QString address = registryNodeAddress(state.resources().nodes.value(nodeId));
        if (!address.isEmpty())
            emit nodeEndpointsChanged(address);
    }
}

void RegistryReader::emitNodes(const QSet<QString> &nodeIds)
{
    if (nodeIds.isEmpty())
        return;
    ReadRegistryNodes nodes;
    nodes.reserve(nodeIds.size());
    for (const QString &nodeId : nodeIds) {
        const QJsonObject node = state.resources().nodes.value(nodeId);
        nodes.append({registryNodeName(node, nodeId) + QLatin1String(" (") + QChar(0) + nodeId,
                      listNode(nodeId, state.entriesOf(nodeId), registryNodeAddress(node))});
    }
    emit nodesRead(nodes);
}
