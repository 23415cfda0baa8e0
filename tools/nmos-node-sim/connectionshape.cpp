/*
 * Declares the three command-line options that shape the simulated Connection API, then copies
 * their parsed values into a ConnectionShape. The options have to be added before the parser runs,
 * because the reading function looks them up by the same names.
 */
#include "connectionshape.h"

#include <QCommandLineParser>

void addConnectionShapeOptions(QCommandLineParser *parser)
{
    parser->addOption({QStringLiteral("is05-version"),
                       QStringLiteral("The Connection API version the nodes serve and their "
                                      "devices name: v1.1 (default) or v1.0."),
                       QStringLiteral("version")});
    parser->addOption({QStringLiteral("no-bulk"),
                       QStringLiteral("The Connection API has no /bulk interface: its base "
                                      "lists single/ only.")});
    parser->addOption({QStringLiteral("redirect-slashless"),
                       QStringLiteral("Answer a GET or HEAD of a path without its trailing "
                                      "slash with 301 to the path with it.")});
}

bool readConnectionShapeOptions(const QCommandLineParser &parser, ConnectionShape *shape,
                                QString *message)
{
    // Without the option, the version the caller's shape already holds stays. A refused value
    // returns before anything in the shape is written.
    if (parser.isSet(QStringLiteral("is05-version"))) {
        const QString version = parser.value(QStringLiteral("is05-version"));
        if (version != QLatin1String("v1.0") && version != QLatin1String("v1.1")) {
            *message = QStringLiteral("--is05-version takes v1.0 or v1.1, not \"%1\"").arg(version);
            return false;
        }
        shape->version = version;
    }
    // This switch is negative, so its absence gives true. Both switches overwrite what the shape
    // held.
    shape->bulk = !parser.isSet(QStringLiteral("no-bulk"));
    shape->slashRedirects = parser.isSet(QStringLiteral("redirect-slashless"));
    return true;
}
