/*
 * Funnels the timer's, the rows' and the callers' requests through refreshNode(), which answers
 * from the registry at once or starts a NodeRefresh whose end arrives in onFinished(). The running
 * and holds tables, keyed by node address, decide whether a request starts, waits or is merged
 * with another. Each row's generation ties a result to the endpoint it was read for.
 */
#include "nmos/statusrefresher.h"

#include "nmos/registrystate.h"
#include "nmos/registrystatus.h"

#include <optional>

StatusRefresher::StatusRefresher(const KnownNodes *knownNodes, QObject *parent)
    : QObject(parent), knownNodes(knownNodes)
{
    connect(&periodTimer, &QTimer::timeout, this, &StatusRefresher::refreshDue);
    periodTimer.start(defaultPeriodMs);
}

// The refreshes' requests belong to the network manager, which goes before the children do.
StatusRefresher::~StatusRefresher()
{
    for (const Running &entry : qAsConst(running))
        delete entry.refresh;
}

void StatusRefresher::setEndpoint(Row row, const QString &nodeAddress, const QString &endpointId)
{
    Endpoint &endpoint = endpoints[row];
    const QString previous = endpoint.address;
    endpoint.address = nodeAddress;
    endpoint.id = endpointId;
    // Counts up on every call, even with the same values: a refresh begun at generation 3 no
    // longer reports to a row now at 4.
    ++endpoint.generation;
    // Without a valid time the next period reads the row, however recently its former endpoint was
    // read.
    endpoint.lastRead.invalidate();
    if (previous != nodeAddress)
        dropUnshown(previous);
}

void StatusRefresher::refresh(Row row)
{
    refreshNode(endpoints[row].address);
}

void StatusRefresher::refreshAll()
{
    refreshNode(endpoints[Transmitter].address);
    // One refreshNode() serves both rows of a shared node; a second call would only queue another
    // read.
    if (endpoints[Receiver].address != endpoints[Transmitter].address)
        refreshNode(endpoints[Receiver].address);
}

void StatusRefresher::refreshDue()
{
    // A row read within the last half period, say for a change a registry told of, is
    // current: reading it again would only add to what a grain storm already asks of its node.
    const int recentMs = periodTimer.interval() / 2;
    for (const Row row : {Transmitter, Receiver}) {
        const Endpoint &endpoint = endpoints[row];
        if (endpoint.lastRead.isValid() && !endpoint.lastRead.hasExpired(recentMs))
            continue;
        // When this starts a read of a node both rows show, it restarts both times, so the second
        // row is then skipped as recent.
        refreshNode(endpoint.address);
    }
}

void StatusRefresher::refreshNode(const QString &nodeAddress)
{
    const bool tx = shows(Transmitter, nodeAddress);
    const bool rx = shows(Receiver, nodeAddress);
    if (!tx && !rx)
        return;
    // Checked before the registry, so a held node reports nothing from there either.
    const auto hold = holds.find(nodeAddress);
    if (hold != holds.end()) {
        hold->asked = true;
        return;
    }
    // This path leaves lastRead alone, so a listed node's rows are not skipped as recent on its
    // account.
    const QString registryNode = registry ? registry->nodeAt(nodeAddress) : QString();
    if (!registryNode.isEmpty()) {
        if (tx)
            emit statusChanged(
                Transmitter,
                RegistryStatus::transmitter(*registry, registryNode, endpoints[Transmitter].id));
        if (rx)
            emit statusChanged(
                Receiver,
                RegistryStatus::receiver(*registry, registryNode, endpoints[Receiver].id));
        return;
    }
    const auto found = running.find(nodeAddress);
    if (found != running.end()) {
        found->again = true;
        return;
    }

    if (!manager)
        manager = std::make_unique<QNetworkAccessManager>();
    if (tx)
        endpoints[Transmitter].lastRead.start();
    if (rx)
        endpoints[Receiver].lastRead.start();
    Running entry;
    entry.generations[Transmitter] = endpoints[Transmitter].generation;
    entry.generations[Receiver] = endpoints[Receiver].generation;
    entry.refresh = new NodeRefresh(
        manager.get(), knownNodes, nodeAddress,
        tx ? std::optional<QString>(endpoints[Transmitter].id) : std::nullopt,
        rx ? std::optional<QString>(endpoints[Receiver].id) : std::nullopt, held, this);
    NodeRefresh *refresh = entry.refresh;
    connect(refresh, &NodeRefresh::finished, this, [this, refresh] { onFinished(refresh); });
    // Entered before start(), so that onFinished() finds the entry however soon the refresh ends.
    running.insert(nodeAddress, entry);
    refresh->start();
}

void StatusRefresher::holdNode(const QString &nodeAddress)
{
    if (nodeAddress.isEmpty())
        return;
    Hold &hold = holds[nodeAddress];
    ++hold.count;
    const auto found = running.find(nodeAddress);
    if (found == running.end())
        return;
    delete found->refresh;
    running.erase(found);
    // The abandoned read counts as asked for, so the last release makes up for it.
    hold.asked = true;
}

void StatusRefresher::releaseNode(const QString &nodeAddress)
{
    const auto found = holds.find(nodeAddress);
    // With two holds the first release only lowers the count from 2 to 1; a release without a hold
    // does nothing.
    if (found == holds.end() || --found->count > 0)
        return;
    const bool asked = found->asked;
    // The hold must go before refreshNode(), which would otherwise find it and merely mark it as
    // asked again.
    holds.erase(found);
    if (asked)
        refreshNode(nodeAddress);
}

void StatusRefresher::setRegistry(std::shared_ptr<const RegistryState> state)
{
    registry = std::move(state);
}

void StatusRefresher::setPeriod(int ms)
{
    periodTimer.start(ms);
}

void StatusRefresher::onFinished(NodeRefresh *refresh)
{
    const QString address = refresh->nodeAddress();
    // Taken out before anything is reported, so that a refresh asked for from here on starts anew
    // instead of marking this ended one.
    const Running entry = running.take(address);
    // Deleted later because this runs inside the refresh's own finished signal.
    refresh->deleteLater();

    // Kept for the next refresh, of whichever node; one that brought no senders leaves the earlier
    // ones in place.
    if (refresh->senders())
        held = {address, *refresh->senders()};
    // A row whose box changed meanwhile shows something else now; its result would lie.
    const auto report = [&](Row row, const EndpointStatus &status) {
        if (shows(row, address) && endpoints[row].generation == entry.generations[row])
            emit statusChanged(row, status);
    };
    report(Transmitter, refresh->transmitterStatus());
    report(Receiver, refresh->receiverStatus());

    if (entry.again)
        refreshNode(address);
}

void StatusRefresher::dropUnshown(const QString &nodeAddress)
{
    if (shows(Transmitter, nodeAddress) || shows(Receiver, nodeAddress))
        return;
    const auto found = running.find(nodeAddress);
    if (found == running.end())
        return;
    delete found->refresh;
    running.erase(found);
}

bool StatusRefresher::shows(Row row, const QString &nodeAddress) const
{
    // Rows without an endpoint have an empty address, which must not match an empty argument.
    return !nodeAddress.isEmpty() && endpoints[row].address == nodeAddress;
}
