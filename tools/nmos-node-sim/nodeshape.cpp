/*
 * Declares the command line options that shape a node's APIs and turns their values into a
 * NodeShape. addNodeShapeOptions() has to run before the parser processes the arguments,
 * readNodeShapeOptions() after it. Both use the same option names, which must be kept equal by
 * hand.
 */
#include "nodeshape.h"

#include <QCommandLineParser>

#include <algorithm>

namespace {
// The versions accepted by "--node-api", also listed in its error message.
const QStringList servedVersions {QStringLiteral("v1.0"), QStringLiteral("v1.1"),
                                  QStringLiteral("v1.2"), QStringLiteral("v1.3")};
} // namespace

void addNodeShapeOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("node-api"),
                       QStringLiteral("The Node API versions the nodes serve and announce, "
                                      "comma-separated, of v1.0 to v1.3 (default v1.3)."),
                       QStringLiteral("versions")});
    parser->addOption({QStringLiteral("connection-port"),
                       QStringLiteral("Serve the Connection API on a port of its own, which "
                                      "the devices' controls name: node n on <port> + n - 1 (0 "
                                      "picks free ports). The Node API's port then serves none."),
                       QStringLiteral("port")});
    parser->addOption({QStringLiteral("no-device-arrays"),
                       QStringLiteral("Leave the devices' deprecated \"senders\" and "
                                      "\"receivers\" arrays empty.")});
    parser->addOption({QStringLiteral("no-connection-control"),
                       QStringLiteral("The devices name controls, none of them a Connection "
                                      "API.")});
}

// Sets the message only when it returns false. By then the versions may already be stored, as with
// a good "--node-api" and a bad "--connection-port", so use the shape only after true.
bool readNodeShapeOptions(const QCommandLineParser &parser, NodeShape *shape, QString *message)
{
    if (parser.isSet(QStringLiteral("node-api"))) {
        const QString text = parser.value(QStringLiteral("node-api"));
        QStringList versions;
        // Empty parts are skipped, so "v1.2,,v1.3" passes; blanks around a part are trimmed.
        for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!servedVersions.contains(part.trimmed())) {
                *message = QStringLiteral("--node-api takes versions of %1, not \"%2\"")
                               .arg(servedVersions.join(QLatin1Char(',')), text);
                return false;
            }
            versions.append(part.trimmed());
        }
        // Reached with an empty value or one of commas alone.
        if (versions.isEmpty()) {
            *message = QStringLiteral("--node-api needs at least one version");
            return false;
        }
        versions.removeDuplicates();
        // Keeps the list lowest first, as NodeShape promises. Comparing as text works while the
        // minor version has one digit; "v1.10" would sort before "v1.2".
        std::sort(versions.begin(), versions.end());
        shape->nodeApiVersions = versions;
    }
    if (parser.isSet(QStringLiteral("connection-port"))) {
        bool ok = false;
        const int port = parser.value(QStringLiteral("connection-port")).toInt(&ok);
        // 0 is allowed and asks for free ports. -1 cannot be entered; it stays the mark of an
        // option not given.
        if (!ok || port < 0 || port > 65535) {
            *message = QStringLiteral("--connection-port takes a number from 0 to 65535, not "
                                      "\"%1\"")
                           .arg(parser.value(QStringLiteral("connection-port")));
            return false;
        }
        shape->connectionPort = port;
    }
    // These two are written on every successful call, unlike the fields above, which keep their
    // value when the option is absent.
    shape->deviceArrays = !parser.isSet(QStringLiteral("no-device-arrays"));
    shape->connectionControl = !parser.isSet(QStringLiteral("no-connection-control"));
    return true;
}
