/*
 * Turns the command line into SimOptions, and those into one NodeConfig per node. parse() declares
 * the options, has QCommandLineParser split the arguments and reads the values into a local
 * result, which reaches the caller only once every check has passed; the first failure sets the
 * message and ends it. nodeConfigs() then numbers the nodes from 1, and nodeConfig() works out the
 * ports, delay and fault of each from its number.
 */
#include "simoptions.h"

#include <QCommandLineParser>

#include <optional>

namespace {

// So many nodes fit on consecutive ports only from 5536 down, as 5536 + 60000 - 1 is 65535;
// parse() turns down a higher first port, except that 0 is allowed with any count.
constexpr int maxNodes = 60000;
constexpr int maxPerFormat = 64;
constexpr int maxDelayMs = 600000;
constexpr int maxAnnounceOverS = 3600;
// RFC 6763 section 4.1.1: an instance name is at most 63 bytes.

struct CountOption
{
    const char *name;
    // A pointer to member: applied to the endpoints of a result, it gives the int that the option
    // fills.
    int EndpointCounts::*field;
};

// Drives two loops in parse(), the one that declares these options and the one that reads them, so
// the two cannot drift apart.
const CountOption countOptions[] = {
    {"video-senders", &EndpointCounts::videoSenders},
    {"audio-senders", &EndpointCounts::audioSenders},
    {"data-senders", &EndpointCounts::dataSenders},
    {"video-receivers", &EndpointCounts::videoReceivers},
    {"audio-receivers", &EndpointCounts::audioReceivers},
    {"data-receivers", &EndpointCounts::dataReceivers},
};

// True when the option is absent, with *value left at the default it came with, and when a number
// within the limits was read, both ends included. Otherwise false with the message set and *value
// untouched.
bool readInt(const QCommandLineParser &parser, const QString &name, int minimum, int maximum,
             int *value, QString *message)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // The whole text has to be a number: "12x" clears ok, as does a number too large for an int.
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

// "[n:]value": for node n, or for every node without "n:".
template <typename Value, typename ParseValue>
bool readPerNode(const QString &option, const QString &text, int nodes, QMap<int, Value> *values,
                 ParseValue parseValue, QString *message)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    // Key 0 stands for every node. It cannot be typed as a number, since "0:250" is refused below,
    // so it never collides with a real node.
    int node = 0;
    if (colon >= 0) {
        bool ok = false;
        node = text.left(colon).toInt(&ok);
        if (!ok || node < 1 || node > nodes) {
            *message = QStringLiteral("--%1 %2: no node %3 (nodes are 1 to %4)")
                           .arg(option, text, text.left(colon))
                           .arg(nodes);
            return false;
        }
    }
    // Without a colon the index is -1, so this takes the text from 0, all of it. "3:250" gives
    // node 3 and "250".
    const std::optional<Value> value = parseValue(text.mid(colon + 1));
    // parseValue has left its reason in *message, which is wrapped here with the option and its
    // text: "--delay 3:x: the delay is 0 to 600000 ms".
    if (!value) {
        *message = QStringLiteral("--%1 %2: %3").arg(option, text, *message);
        return false;
    }
    // Replaces an earlier entry, so when an option is repeated for the same node the last one
    // counts.
    values->insert(node, *value);
    return true;
}

} // namespace

QList<NodeConfig> SimOptions::nodeConfigs() const
{
    QList<NodeConfig> configs;
    for (int number = 1; number <= nodes; ++number)
        configs.append(nodeConfig(number));
    return configs;
}

// Numbers start at 1. The method does not check against the node count, so it also serves for a
// number beyond it.
NodeConfig SimOptions::nodeConfig(int number) const
{
    NodeConfig config;
    config.label = QStringLiteral("%1-%2").arg(namePrefix).arg(number);
    config.endpoints = endpoints;
    config.listenAddress = listenAddress;
    // Beyond the last port a node takes any free one.
    const int port = firstPort == 0 ? 0 : firstPort + number - 1;
    // parse() keeps the nodes it was asked for within range, but a higher number can still run
    // past it: from 65530 the seventh node would get 65536 and takes 0 instead.
    config.port = port > 65535 ? 0 : static_cast<quint16>(port);
    // The node's own entry goes before the one for every node, whatever their order on the command
    // line: with "--delay 3:250 --delay 100" node 3 waits 250 ms and the others 100 ms. The faults
    // below follow the same rule.
    config.delayMs = delaysMs.value(number, delaysMs.value(0, 0));
    config.fault = faults.value(number, faults.value(0, FaultMode::None));
    config.nodeApi = !registry.nodesWithoutNodeApi;
    config.groupHints = groupHints;
    config.shape = shape;
    // Only a positive port is counted up from node to node. Zero and negative values have meanings
    // of their own in SimNode::start() and stay as copied with the shape.
    if (shape.connectionPort > 0) {
        const int connectionPort = shape.connectionPort + number - 1;
        config.shape.connectionPort = connectionPort > 65535 ? 0 : connectionPort;
    }
    config.connection = connection;
    return config;
}

SimOptions::Outcome SimOptions::parse(const QStringList &arguments, SimOptions *options,
                                      QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulates NMOS nodes: the IS-04 Node API (v1.3 unless --node-api says otherwise), the "
        "IS-05 v1.1 (or v1.0) Connection API "
        "and the senders' SDP files over HTTP, each node announced over multicast DNS as "
        "_nmos-node._tcp.\nEvery node has one device per number that groups that number's "
        "video, audio and data senders and receivers (with --group-hints, one device for all, "
        "the numbers told apart by group hints)."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addOption({QStringLiteral("nodes"), QStringLiteral("How many nodes (default 1)."),
                      QStringLiteral("count")});
    for (const CountOption &count : countOptions) {
        // The help text is made from the name: "video-senders" reads "Video senders per node
        // (default 1)."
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
                      QStringLiteral("Delay before every reply of node <n> (or every node), in "
                                     "milliseconds (default 0). Repeatable."),
                      QStringLiteral("[n:]ms")});
    parser.addOption({QStringLiteral("fault"),
                      QStringLiteral("Make node <n> (or every node) misbehave: %1. Repeatable.")
                          .arg(faultModeNames().join(QStringLiteral(", "))),
                      QStringLiteral("[n:]mode")});
    parser.addOption({QStringLiteral("priority"),
                      QStringLiteral("The \"pri\" TXT attribute (default 100)."),
                      QStringLiteral("pri")});
    parser.addOption({QStringLiteral("no-announce"),
                      QStringLiteral("Do not announce the nodes over multicast DNS.")});
    parser.addOption({QStringLiteral("host-names"),
                      QStringLiteral("Give every node its own multicast DNS host name, "
                                     "<label>.local., instead of sharing this machine's.")});
    parser.addOption({QStringLiteral("announce-over"),
                      QStringLiteral("Spread the nodes' announcements evenly over <s> seconds, "
                                     "as a plant that powers up (default 0: all at once)."),
                      QStringLiteral("s")});
    parser.addOption({QStringLiteral("fixed-counters"),
                      QStringLiteral("Keep the \"ver_\" TXT counters at 0: changes are not "
                                     "announced.")});
    parser.addOption({QStringLiteral("request-log"),
                      QStringLiteral("Append a line per answered request to <file>: "
                                     "microseconds since the epoch, node, method, target, "
                                     "status; and one \"ANNOUNCE\" line per node when its "
                                     "announcement first goes out."),
                      QStringLiteral("file")});
    parser.addOption({QStringLiteral("control"),
                      QStringLiteral("Serve a control endpoint on 127.0.0.1 and this port (0 "
                                     "picks a free one): POST /nodes adds a node while the "
                                     "simulator runs."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("group-hints"),
                      QStringLiteral("Put every sender and receiver of a node on one device, "
                                     "grouped by number with BCP-002-01 group hints.")});
    // These have to be declared before parsing too, since the parser refuses options it does not
    // know.
    addRegistryOptions(&parser);
    addConnectionShapeOptions(&parser);
    addNodeShapeOptions(&parser);

    // parse() reports back, where process() would print and end the program itself; here that is
    // left to the caller. The list has to begin with the program's name, which the parser skips.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return Outcome::Error;
    }
    // Looked at before any value is read, so "--help" beside a bad number still shows the help. An
    // unknown option has already ended in an error above.
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return Outcome::ShowHelp;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message
            = QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first());
        return Outcome::Error;
    }

    // Starts from the defaults of SimOptions; an option that is not given leaves its member as it
    // is.
    SimOptions result;
    // An int, since readInt() fills one and the sum with the node count below may pass what a
    // 16-bit port can hold.
    int port = result.firstPort;
    int announceOverS = 0;
    // Stops at the first failure, so the message is about that option. The node count has to be
    // known from here on: the room for ports, the node numbers of "n:" and the longest name all
    // depend on it.
    if (!readInt(parser, QStringLiteral("nodes"), 1, maxNodes, &result.nodes, message)
        || !readInt(parser, QStringLiteral("port"), 0, 65535, &port, message)
        || !readInt(parser, QStringLiteral("priority"), 0, 65535, &result.priority, message)
        || !readInt(parser, QStringLiteral("announce-over"), 0, maxAnnounceOverS, &announceOverS,
                    message)
        || !readInt(parser, QStringLiteral("control"), 0, 65535, &result.controlPort, message))
        return Outcome::Error;
    for (const CountOption &count : countOptions) {
        if (!readInt(parser, QLatin1String(count.name), 0, maxPerFormat,
                     &(result.endpoints.*count.field), message))
            return Outcome::Error;
    }
    // The last node's port must still exist: 65530 has room for six nodes, up to 65535, but not
    // for seven. With 0 there is no run of ports to fit.
    if (port != 0 && port + result.nodes - 1 > 65535) {
        *message
            = QStringLiteral("--port %1 leaves no room for %2 nodes").arg(port).arg(result.nodes);
        return Outcome::Error;
    }
    result.firstPort = static_cast<quint16>(port);
    // At most 3600 * 1000, well within an int.
    result.announceOverMs = announceOverS * 1000;

    if (parser.isSet(QStringLiteral("listen"))) {
        const QString listen = parser.value(QStringLiteral("listen"));
        // QHostAddress looks nothing up: text that is not an IP address, a host name included,
        // leaves it null and is refused below.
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
        // The last node has the highest number and so the longest name: "sim-node" with 100 nodes
        // ends at "sim-node-100", 12 bytes. Counted in UTF-8, where a letter such as "é" takes two
        // bytes.
        const int longest
            = (result.namePrefix + QStringLiteral("-%1").arg(result.nodes)).toUtf8().size();
        if (result.namePrefix.isEmpty() || longest > maxInstanceNameBytes) {
            *message = QStringLiteral("--name must be 1 to %1 bytes with the node number")
                           .arg(maxInstanceNameBytes);
            return Outcome::Error;
        }
    }
    // Like parseDelay below, returns nothing for bad text and leaves the reason in *message, where
    // readPerNode() picks it up.
    const auto parseFault = [message](const QString &name) {
        const std::optional<FaultMode> mode = faultModeFromName(name);
        if (!mode)
            *message = QStringLiteral("the modes are %1")
                           .arg(faultModeNames().join(QStringLiteral(", ")));
        return mode;
    };
    for (const QString &fault : parser.values(QStringLiteral("fault"))) {
        if (!readPerNode(QStringLiteral("fault"), fault, result.nodes, &result.faults, parseFault,
                         message))
            return Outcome::Error;
    }
    const auto parseDelay = [message](const QString &text) -> std::optional<int> {
        bool ok = false;
        const int ms = text.toInt(&ok);
        if (ok && ms >= 0 && ms <= maxDelayMs)
            return ms;
        *message = QStringLiteral("the delay is 0 to %1 ms").arg(maxDelayMs);
        return std::nullopt;
    };
    for (const QString &delay : parser.values(QStringLiteral("delay"))) {
        if (!readPerNode(QStringLiteral("delay"), delay, result.nodes, &result.delaysMs, parseDelay,
                         message))
            return Outcome::Error;
    }
    // The options that switch something off are turned round here, so that announce and
    // countChanges are true by default.
    result.announce = !parser.isSet(QStringLiteral("no-announce"));
    result.hostNames = parser.isSet(QStringLiteral("host-names"));
    result.countChanges = !parser.isSet(QStringLiteral("fixed-counters"));
    result.groupHints = parser.isSet(QStringLiteral("group-hints"));
    result.requestLog = parser.value(QStringLiteral("request-log"));
    // Reads back what the three add functions declared above, each into its own part of the
    // result.
    if (!readRegistryOptions(parser, &result.registry, message)
        || !readConnectionShapeOptions(parser, &result.connection, message)
        || !readNodeShapeOptions(parser, &result.shape, message))
        return Outcome::Error;
    // Has to wait until the shape is read. The nodes' Connection API ports count up like their
    // main ones, so 65534 does for two nodes and not for three; zero and negative values use no
    // such run.
    if (result.shape.connectionPort > 0 && result.shape.connectionPort + result.nodes - 1 > 65535) {
        *message = QStringLiteral("--connection-port %1 leaves no room for %2 nodes")
                       .arg(result.shape.connectionPort)
                       .arg(result.nodes);
        return Outcome::Error;
    }
    *options = result;
    return Outcome::Run;
}
