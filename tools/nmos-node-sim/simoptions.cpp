#include "simoptions.h"

#include <QCommandLineParser>

namespace {

constexpr int maxNodes = 200;
constexpr int maxPerFormat = 64;
constexpr int maxDelayMs = 600000;
// RFC 6763 section 4.1.1: an instance name is at most 63 bytes.
constexpr int maxInstanceNameBytes = 63;

struct CountOption
{
    const char *name;
    int EndpointCounts::*field;
};

const CountOption countOptions[] = {
    {"video-senders", &EndpointCounts::videoSenders},
    {"audio-senders", &EndpointCounts::audioSenders},
    {"data-senders", &EndpointCounts::dataSenders},
    {"video-receivers", &EndpointCounts::videoReceivers},
    {"audio-receivers", &EndpointCounts::audioReceivers},
    {"data-receivers", &EndpointCounts::dataReceivers},
};

bool readInt(const QCommandLineParser &parser, const QString &name, int minimum, int maximum,
             int *value, QString *message)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int number = parser.value(name).toInt(&ok);
    if (!ok || number < minimum || number > maximum) {
        *message = QStringLiteral("--%1 takes a number from %2 to %3, not \"%4\"")
                       .arg(name)
                       .arg(minimum)
                       .arg(maximum)
                       .arg(parser.value(name));
        return false;
    }
    *value = number;
    return true;
}

bool readFault(const QString &text, int nodes, QMap<int, FaultMode> *faults, QString *message)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    int node = 0;
    if (colon >= 0) {
        bool ok = false;
        node = text.left(colon).toInt(&ok);
        if (!ok || node < 1 || node > nodes) {
            *message = QStringLiteral("--fault %1: no node %2 (nodes are 1 to %3)")
                           .arg(text, text.left(colon))
                           .arg(nodes);
            return false;
        }
    }
    const auto mode = faultModeFromName(text.mid(colon + 1));
    if (!mode) {
        *message = QStringLiteral("--fault %1: the modes are %2")
                       .arg(text, faultModeNames().join(QStringLiteral(", ")));
        return false;
    }
    faults->insert(node, *mode);
    return true;
}

} // namespace

QList<NodeConfig> SimOptions::nodeConfigs() const
{
    QList<NodeConfig> configs;
    for (int number = 1; number <= nodes; ++number) {
        NodeConfig config;
        config.label = QStringLiteral("%1-%2").arg(namePrefix).arg(number);
        config.endpoints = endpoints;
        config.listenAddress = listenAddress;
        config.port = firstPort == 0 ? 0 : static_cast<quint16>(firstPort + number - 1);
        config.delayMs = delayMs;
        config.fault = faults.value(number, faults.value(0, FaultMode::None));
        configs.append(config);
    }
    return configs;
}

SimOptions::Outcome SimOptions::parse(const QStringList &arguments, SimOptions *options,
                                      QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates NMOS nodes: the IS-04 v1.3 Node API, the IS-05 v1.1 Connection API and the "
        "senders' SDP files over HTTP, each node announced over multicast DNS as "
        "_nmos-node._tcp.\nEvery node has one device per number that groups that number's "
        "video, audio and data senders and receivers."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("nodes"), QStringLiteral("How many nodes (default 1)."),
                      QStringLiteral("count")});
    for (const CountOption &count : countOptions) {
        const QString name = QLatin1String(count.name);
        parser.addOption({name,
                          QStringLiteral("%1 per node (default 1).")
                              .arg(name.left(1).toUpper()
                                   + name.mid(1).replace(QLatin1Char('-'), QLatin1Char(' '))),
                          QStringLiteral("count")});
    }
    parser.addOption({QStringLiteral("listen"),
                      QStringLiteral("Address to listen on, or \"any\" (default 127.0.0.1)."),
                      QStringLiteral("address")});
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Port of the first node; the others follow it. 0 picks free "
                                     "ports (default 8080)."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("name"),
                      QStringLiteral("Name prefix: nodes are <prefix>-1, <prefix>-2 and so on "
                                     "(default sim-node). Resource ids derive from the name "
                                     "and the port."),
                      QStringLiteral("prefix")});
    parser.addOption({QStringLiteral("delay"),
                      QStringLiteral("Delay before every reply, in milliseconds (default 0)."),
                      QStringLiteral("ms")});
    parser.addOption({QStringLiteral("fault"),
                      QStringLiteral("Make node <n> (or every node) misbehave: %1. Repeatable.")
                          .arg(faultModeNames().join(QStringLiteral(", "))),
                      QStringLiteral("[n:]mode")});
    parser.addOption({QStringLiteral("priority"),
                      QStringLiteral("The \"pri\" TXT attribute (default 100)."),
                      QStringLiteral("pri")});
    parser.addOption({QStringLiteral("no-announce"),
                      QStringLiteral("Do not announce the nodes over multicast DNS.")});
    addRegistryOptions(&parser);

    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return Outcome::Error;
    }
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return Outcome::ShowHelp;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message
            = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return Outcome::Error;
    }

    SimOptions result;
    int port = result.firstPort;
    if (!readInt(parser, QStringLiteral("nodes"), 1, maxNodes, &result.nodes, message)
        || !readInt(parser, QStringLiteral("port"), 0, 65535, &port, message)
        || !readInt(parser, QStringLiteral("delay"), 0, maxDelayMs, &result.delayMs, message)
        || !readInt(parser, QStringLiteral("priority"), 0, 65535, &result.priority, message))
        return Outcome::Error;
    for (const CountOption &count : countOptions) {
        if (!readInt(parser, QLatin1String(count.name), 0, maxPerFormat,
                     &(result.endpoints.*count.field), message))
            return Outcome::Error;
    }
    if (port != 0 && port + result.nodes - 1 > 65535) {
        *message
            = QStringLiteral("--port %1 leaves no room for %2 nodes").arg(port).arg(result.nodes);
        return Outcome::Error;
    }
    result.firstPort = static_cast<quint16>(port);

    if (parser.isSet(QStringLiteral("listen"))) {
        const QString listen = parser.value(QStringLiteral("listen"));
        result.listenAddress = listen == QLatin1String("any") ? QHostAddress(QHostAddress::Any)
                                                              : QHostAddress(listen);
        if (result.listenAddress.isNull()) {
            *message
                = QStringLiteral("--listen takes an IP address or \"any\", not \"%1\"").arg(listen);
            return Outcome::Error;
        }
    }
    if (parser.isSet(QStringLiteral("name"))) {
        result.namePrefix = parser.value(QStringLiteral("name"));
        const int longest
            = (result.namePrefix + QStringLiteral("-%1").arg(result.nodes)).toUtf8().size();
        if (result.namePrefix.isEmpty() || longest > maxInstanceNameBytes) {
            *message = QStringLiteral("--name must be 1 to %1 bytes with the node number")
                           .arg(maxInstanceNameBytes);
            return Outcome::Error;
        }
    }
    for (const QString &fault : parser.values(QStringLiteral("fault"))) {
        if (!readFault(fault, result.nodes, &result.faults, message))
            return Outcome::Error;
    }
    result.announce = !parser.isSet(QStringLiteral("no-announce"));
    if (!readRegistryOptions(parser, &result.registry, message))
        return Outcome::Error;
    *options = result;
    return Outcome::Run;
}
