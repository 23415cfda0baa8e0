#pragma once

#include "app/patchreport.h"

#include <QCoreApplication>

class NmosClient;
struct EndpointChoice;

// Switches off the chosen video receiver and the audio and data receivers of its device,
// never another device's.
class DisconnectWorkflow
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit DisconnectWorkflow(NmosClient &client) : client(client) { }

    PatchReport run(const EndpointChoice &rx);

private:
    NmosClient &client;
};
