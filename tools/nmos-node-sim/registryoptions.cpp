/*
 * Declares the simulated registry's command line options and turns the parsed values into
 * RegistryOptions. The parser has to get the options from addRegistryOptions first, then parse the
 * arguments, and only then go to readRegistryOptions. Numbers are checked against inclusive
 * ranges, and the first bad one ends the reading with a message for the user.
 */
#include "registryoptions.h"

#include <QCommandLineParser>

namespace {

constexpr int maxPageLimit = 10000;
// One day.
constexpr int maxStopAfterSeconds = 86400;

// An option that is not given counts as success and leaves *value alone, so the default already in
// it stands. "--registry-page-limit 0" fails with: --registry-page-limit takes a number from 1 to
// 10000, not "0".
bool readNumber(const QCommandLineParser &parser, const QString &name, int minimum, int maximum,
                int *value, QString *message)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // Text that is no number, or one too large for an int, gives 0 with ok false. Since 0 is a
    // valid value for some options, ok has to be tested as well as the range.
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

} // namespace

// The option names are spelled out again in readRegistryOptions, and both places must agree: a
// name unknown to the parser reads as not set.
void addRegistryOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("registry"),
                       QStringLiteral("Also serve an IS-04 v1.3 Query API over the simulated "
                                      "nodes on this port (0 picks a free one), with WebSocket "
                                      "subscriptions, announced as _nmos-query._tcp."),
                       QStringLiteral("port")});
    parser->addOption({QStringLiteral("registry-pri"),
                       QStringLiteral("The registry's \"pri\" TXT attribute (default 0)."),
                       QStringLiteral("pri")});
    parser->addOption({QStringLiteral("registry-page-limit"),
                       QStringLiteral("Most resources per Query API page (default 100)."),
                       QStringLiteral("count")});
    // Leaving this out differs from giving 0: the field then keeps its -1.
    parser->addOption({QStringLiteral("registry-stop-after"),
                       QStringLiteral("The registry stops answering after this many seconds "
                                      "(0: from the start), to show failover."),
                       QStringLiteral("seconds")});
    parser->addOption({QStringLiteral("registry-nodes-without-node-api"),
                       QStringLiteral("The nodes serve no Node API and are not announced: only "
                                      "the registry tells of them, and only their Connection "
                                      "API and SDP files answer.")});
    parser->addOption({QStringLiteral("registry-grain-storm"),
                       QStringLiteral("Each /receivers subscription's socket gets grains that "
                                      "change the first receiver's version, as fast as it takes "
                                      "them (a hostile registry).")});
    parser->addOption({QStringLiteral("registry-endless-pages"),
                       QStringLiteral("Every Query API list is an endless chunked answer (a "
                                      "hostile registry).")});
}

// Values are gathered in a local copy, so on failure *options is left as it was.
bool readRegistryOptions(const QCommandLineParser &parser, RegistryOptions *options,
                         QString *message)
{
    RegistryOptions result;
    result.enabled = parser.isSet(QStringLiteral("registry"));
    result.nodesWithoutNodeApi = parser.isSet(QStringLiteral("registry-nodes-without-node-api"));
    // readNumber writes an int, so the port takes this detour; the limit of 65535 makes the later
    // cast to quint16 lossless.
    int port = 0;
    // The chain stops at the first failure, so the message belongs to the first bad option in this
    // order.
    if (!readNumber(parser, QStringLiteral("registry"), 0, 65535, &port, message)
        || !readNumber(parser, QStringLiteral("registry-pri"), 0, 65535, &result.priority, message)
        || !readNumber(parser, QStringLiteral("registry-page-limit"), 1, maxPageLimit,
                       &result.pageLimit, message)
        || !readNumber(parser, QStringLiteral("registry-stop-after"), 0, maxStopAfterSeconds,
                       &result.stopAfterSeconds, message))
        return false;
    result.port = static_cast<quint16>(port);
    result.grainStorm = parser.isSet(QStringLiteral("registry-grain-storm"));
    result.endlessPages = parser.isSet(QStringLiteral("registry-endless-pages"));
    *options = result;
    return true;
}
