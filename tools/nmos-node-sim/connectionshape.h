#pragma once

#include <QString>

class QCommandLineParser;

// How a simulated node's Connection API (IS-05) is shaped, as field devices differ.
struct ConnectionShape
{
    QString version = QStringLiteral("v1.1"); // or "v1.0"
    // Off: the base lists "single/" only and /bulk/ is not found, as on devices without it.
    bool bulk = true;
    // A GET or HEAD of a path without its trailing slash is answered 301 to the path with
    // it (the trailing-slash approach IS-04 and IS-05 allow servers).
    bool slashRedirects = false;
};

void addConnectionShapeOptions(QCommandLineParser *parser);
// False with the reason when a value is not one of those offered.
bool readConnectionShapeOptions(const QCommandLineParser &parser, ConnectionShape *shape,
                                QString *message);
