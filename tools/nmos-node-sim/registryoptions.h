#pragma once

#include <QString>

class QCommandLineParser;

// The simulated registry's part of the command line.
struct RegistryOptions
{
    bool enabled = false;
    quint16 port = 0; // 0: any free port
    int priority = 0;
    int pageLimit = 100;
    // Seconds after which the registry stops answering; negative: never.
    int stopAfterSeconds = -1;
    // The nodes have no Node API: the registry is the only way to know them.
    bool nodesWithoutNodeApi = false;
    // A hostile registry: grains about the first receiver as fast as a /receivers socket
    // takes them, and lists that never end.
    bool grainStorm = false;
    bool endlessPages = false;
};

void addRegistryOptions(QCommandLineParser *parser);
// False with the reason when a value is out of range.
bool readRegistryOptions(const QCommandLineParser &parser, RegistryOptions *options,
                         QString *message);
