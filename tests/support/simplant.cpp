/*
 * Runs simulated nodes, one transmitter and a chosen number of receiver nodes, and fills a plant
 * with the records read from them. start() must have succeeded before salvo(), which pairs the
 * plant's records with the ids the simulators hold. The endpoint accessors bypass the plant and
 * reach into the running nodes.
 */
#include "support/simplant.h"

#include "app/nodeplantsource.h"
#include "connectionapi.h"
#include "connectionendpoint.h"
#include "nodemodel.h"
#include "simnode.h"
#include "simulator.h"

#include <QtTest>

namespace {

std::unique_ptr<Simulator> startNodes(int nodes, bool bulk, const QString &prefix, int delayMs = 0)
{
    SimOptions options = testNodes(nodes, prefix);
    options.delaysMs.insert(0, delayMs);
    options.connection.bulk = bulk;
    return startedSimulator(options);
}

} // namespace

SimOptions testNodes(int nodes, const QString &namePrefix)
{
    SimOptions options;
    options.nodes = nodes;
    options.firstPort = 0;
    options.namePrefix = namePrefix;
    options.announce = false;
    return options;
}

// Returns null after a warning if the simulator can't start, so callers must check the result.
std::unique_ptr<Simulator> startedSimulator(const SimOptions &options)
{
    auto simulator = std::make_unique<Simulator>(options);
    QString error;
    if (!simulator->start(&error)) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return simulator;
}

// Defined here, where Simulator is a complete type, as unique_ptr needs that to destroy the
// simulators it owns.
SimPlant::SimPlant() = default;
SimPlant::~SimPlant() = default;

bool SimPlant::start(bool bulk, int receiverNodes)
{
    // The transmitter is always started with bulk on; the bulk argument chooses only for the
    // receiver nodes.
    tx = startNodes(1, true, QStringLiteral("tx"), txDelayMs);
    if (!tx)
        return false;
    for (int number = 1; number <= receiverNodes; ++number) {
        rx.push_back(startNodes(
            1, bulk, (bulk ? QStringLiteral("bulk%1") : QStringLiteral("single%1")).arg(number)));
        if (!rx.back())
            return false;
    }
    QStringList addresses {tx->nodes().at(0)->address()};
    for (const SimNode *node : rxNodes())
        addresses.append(node->address());
    NodePlantSource source([addresses] { return addresses; });
    // Three receivers are expected from each node, the transmitter included: with 2 receiver nodes
    // that makes (2 + 1) * 3 = 9.
    const int expected = (receiverNodes + 1) * 3;
    source.tick();
    if (!QTest::qWaitFor([&] { return source.snapshot().receivers().size() == expected; }, 10000))
        return false;
    const PlantSnapshot &read = source.snapshot();
    // The source is local to this call, so its records are copied into the plant that outlives it.
    PlantDelta delta;
    delta.nodes = read.nodes().values().toVector();
    delta.devices = read.devices().values().toVector();
    delta.flows = read.flows().values().toVector();
    delta.senders = read.senders().values().toVector();
    delta.receivers = read.receivers().values().toVector();
    plant.apply(delta);
    // Connected only after the read has finished, so the requests answered for it up to here are
    // not counted. With the plant as context, the connections end when it is destroyed.
    for (SimNode *node : tx->nodes() + rxNodes())
        QObject::connect(node, &SimNode::requestAnswered, &plant, [this] { ++requestsAnswered; });
    return true;
}

QList<SimNode *> SimPlant::rxNodes() const
{
    QList<SimNode *> all;
    for (const std::unique_ptr<Simulator> &simulator : rx) {
        // A receiver simulator that failed to start leaves a null entry behind, since start()
        // appends before it checks.
        if (simulator)
            all += simulator->nodes();
    }
    return all;
}

QList<ConnectionEndpoint *> SimPlant::receiversOf(const SimNode &node)
{
    QList<ConnectionEndpoint *> endpoints;
    for (const QString &id : node.model().ids(ResourceKind::Receiver))
        endpoints.append(node.connectionApi().endpoint(ResourceKind::Receiver, id));
    return endpoints;
}

QList<ConnectionEndpoint *> SimPlant::receivers() const
{
    QList<ConnectionEndpoint *> all;
    for (const SimNode *node : rxNodes())
        all += receiversOf(*node);
    return all;
}

Salvo SimPlant::salvo() const
{
    const PlantSnapshot &records = plant.snapshot();
    // Routes are matched by format: a video receiver gets the sender whose flow is video. If
    // several senders share a format, the last one inserted serves all its receivers, and a format
    // without a sender gives a route with an empty sender id.
    QHash<QString, PlantSender> senderOfFormat;
    for (const QString &id : tx->nodes().at(0)->model().ids(ResourceKind::Sender)) {
        const PlantSender sender = records.senders().value(id);
        senderOfFormat.insert(records.flows().value(sender.flowId).format, sender);
    }
    Salvo salvo {QStringLiteral("Changeover"), {}};
    for (const SimNode *node : rxNodes()) {
        for (const QString &id : node->model().ids(ResourceKind::Receiver)) {
            const PlantReceiver receiver = records.receivers().value(id);
            const PlantSender sender = senderOfFormat.value(receiver.format);
            salvo.routes.append({id, receiver.label, sender.id, sender.label});
        }
    }
    return salvo;
}

void SimPlant::dropManifests()
{
    PlantDelta delta;
    // Works on copies and applies them together after the loop, so the snapshot isn't changed
    // while it is iterated. Only the plant's records lose their manifest address; the simulators
    // are not touched.
    for (PlantSender sender : plant.snapshot().senders()) {
        sender.manifestHref.clear();
        delta.senders.append(sender);
    }
    plant.apply(delta);
}
