#include "nmos/nmosclient.h"

#include "nmos/endpointrules.h"
#include "nmos/registrystate.h"

#include <QUrl>

#include <algorithm>

// The look-ups of NmosClient for a node a registry lists: from the registry's resources and
// its devices' controls alone, so that a device the registry lists is patched even when its
// node has no Node API that answers.

namespace {

using NmosFormat::Essence;

Essence essenceOf(int kind)
{
    switch (kind) {
    case NmosClient::Audio:
        return Essence::Audio;
    case NmosClient::Data:
        return Essence::Data;
    default:
        return Essence::Video;
    }
}

// The endpoint of the preferred id, else the first of the essence.
const EndpointResource *chosen(const QVector<EndpointResource> &endpoints, Essence essence,
                               const QString &preferredId)
{
    if (!preferredId.isEmpty())
        return EndpointResources::find(endpoints, preferredId);
    const auto found
        = std::find_if(endpoints.cbegin(), endpoints.cend(),
                       [essence](const EndpointResource &e) { return e.essence == essence; });
    return found == endpoints.cend() ? nullptr : &*found;
}

// Where the device is controlled, as the node path takes it from the node's own devices.
template <typename Info> void applyControl(Info &info, const ConnectionControl &control)
{
    if (control.kind == ConnectionControl::Kind::Named)
        info.connectionApi = control.href.toString();
    else if (control.kind == ConnectionControl::Kind::NotControllable)
        info.connectionProblem = control.problem;
}

// A sender that names no manifest is read where IS-05 serves every sender's transport file.
QString manifestOf(const EndpointResource &sender, const QString &connectionApi)
{
    if (!sender.manifestHref.isEmpty() || connectionApi.isEmpty())
        return sender.manifestHref;
    const QString base = connectionApi.endsWith(QLatin1Char('/'))
        ? connectionApi
        : connectionApi + QLatin1Char('/');
    return base + QLatin1String("single/senders/")
        + QString::fromLatin1(QUrl::toPercentEncoding(sender.id)) + QLatin1String("/transportfile");
}

} // namespace

void NmosClient::setRegistry(std::shared_ptr<const RegistryState> state)
{
    registry = std::move(state);
}

QString NmosClient::registryNodeAt(const QString &address) const
{
    return registry ? registry->nodeAt(address) : QString();
}

bool NmosClient::registryHasEndpoints(const QString &address, bool senders) const
{
    const NodeResources node = registry->resourcesOf(registry->nodeAt(address));
    return !(senders ? node.senders : node.receivers).isEmpty();
}

bool NmosClient::findRegistrySender(const QString &nodeId, int kind, SenderInfo &out,
                                    const QString &preferredId) const
{
    QHash<QString, ConnectionControl> controls;
    const NodeResources node = registry->resourcesOf(nodeId, &controls);
    // As on a node, a preferred id picks its sender whatever the sender's format.
    const EndpointResource *sender = chosen(node.senders, essenceOf(kind), preferredId);
    if (!sender)
        return false;
    out.id = sender->id;
    out.label = sender->label;
    out.connectionApi.clear();
    out.connectionProblem.clear();
    applyControl(out, controls.value(sender->deviceId));
    out.manifestHref = manifestOf(*sender, out.connectionApi);
    return !out.manifestHref.isEmpty();
}

bool NmosClient::findRegistryReceiver(const QString &nodeId, int kind, ReceiverInfo &out,
                                      const QString &preferredId) const
{
    QHash<QString, ConnectionControl> controls;
    const NodeResources node = registry->resourcesOf(nodeId, &controls);
    const EndpointResource *receiver = chosen(node.receivers, essenceOf(kind), preferredId);
    // Unlike for senders, a preferred id never overrides the format.
    if (!receiver || receiver->essence != essenceOf(kind))
        return false;
    out.id = receiver->id;
    out.label = receiver->label;
    out.connectionApi.clear();
    out.connectionProblem.clear();
    applyControl(out, controls.value(receiver->deviceId));
    return true;
}

void NmosClient::findRegistrySiblings(const QString &nodeId, SenderInfo &info) const
{
    const EndpointRules::Siblings siblings
        = EndpointRules::siblingsOf(registry->resourcesOf(nodeId).senders, info.id);
    info.audioSenderId = siblings.audioId;
    info.dataSenderId = siblings.dataId;
}

void NmosClient::findRegistrySiblings(const QString &nodeId, ReceiverInfo &info) const
{
    const EndpointRules::Siblings siblings
        = EndpointRules::siblingsOf(registry->resourcesOf(nodeId).receivers, info.id);
    info.audioReceiverId = siblings.audioId;
    info.dataReceiverId = siblings.dataId;
}
