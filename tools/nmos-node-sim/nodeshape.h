#pragma once

#include <QString>
#include <QStringList>

class QCommandLineParser;

// How a simulated node's Node API (IS-04) and its devices are shaped, as field devices differ.
struct NodeShape
{
    // The Node API versions served and announced in "api_ver", lowest first.
    QStringList nodeApiVersions {QStringLiteral("v1.3")};
    // The first node's port of a Connection API on its own port (node n: this + n - 1), 0 for
    // any free port; -1: the Connection API shares the Node API's port.
    int connectionPort = -1;
    // Off: the devices' deprecated "senders" and "receivers" arrays are empty.
    bool deviceArrays = true;
    // Off: the devices name controls, none of them a Connection API.
    bool connectionControl = true;
};

void addNodeShapeOptions(QCommandLineParser *parser);
// False with the reason when a value is not one of those offered.
bool readNodeShapeOptions(const QCommandLineParser &parser, NodeShape *shape, QString *message);
