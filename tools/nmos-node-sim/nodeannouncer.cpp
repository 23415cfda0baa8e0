/*
 * Publishes a node's DNS-SD service and keeps its TXT counters up to date. The constructor fills
 * in the whole service record and hands it to the provider; each later resource change bumps one
 * counter in the same record and hands it over again. The record kept here is therefore both the
 * source of the next counter value and what was last given to the provider.
 */
#include "nodeannouncer.h"

namespace {

QByteArray counterKey(ResourceKind kind)
{
    switch (kind) {
    case ResourceKind::Self:
        return "ver_slf";
    case ResourceKind::Device:
        return "ver_dvc";
    case ResourceKind::Source:
        return "ver_src";
    case ResourceKind::Flow:
        return "ver_flw";
    case ResourceKind::Sender:
        return "ver_snd";
    case ResourceKind::Receiver:
        break;
    }
    return "ver_rcv";
}

} // namespace

NodeAnnouncer::NodeAnnouncer(QMdnsEngine::AbstractServer *server, QMdnsEngine::Hostname *hostname,
                             const QString &instanceName, quint16 port, int priority,
                             const QStringList &apiVersions, QObject *parent)
    : QObject(parent), provider(server, hostname)
{
    current.setName(instanceName.toUtf8());
    current.setType("_nmos-node._tcp.local.");
    current.setPort(port);
    current.addAttribute("api_proto", "http");
    current.addAttribute("api_ver", apiVersions.join(QLatin1Char(',')).toLatin1());
    current.addAttribute("api_auth", "false");
    current.addAttribute("pri", QByteArray::number(priority));
    for (const ResourceKind kind :
         {ResourceKind::Self, ResourceKind::Device, ResourceKind::Source, ResourceKind::Flow,
          ResourceKind::Sender, ResourceKind::Receiver})
        current.addAttribute(counterKey(kind), "0");
    // Handed over once the counters are in, so the first announcement already carries all
    // attributes.
    provider.update(current);
}

void NodeAnnouncer::resourceChanged(ResourceKind kind)
{
    // The counters run from 0 to 255 and wrap.
    const QByteArray key = counterKey(kind);
    // The present value is read back from the attribute text: "7" becomes 8, and "255" becomes 256
    // % 256 = 0.
    const int next = (current.attributes().value(key).toInt() + 1) % 256;
    current.addAttribute(key, QByteArray::number(next));
    provider.update(current);
}
