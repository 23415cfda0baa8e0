#pragma once

#include "app/patchreport.h"

#include <QCoreApplication>

class NmosClient;
struct EndpointChoice;

// Patches the chosen video sender to the chosen video receiver, then the audio and data
// senders of the sender's device to the receivers of those essences on the receiver's
// device; another device's endpoints are never touched.
class ConnectWorkflow
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    explicit ConnectWorkflow(NmosClient &client) : client(client) { }

    PatchReport run(const EndpointChoice &tx, const EndpointChoice &rx);
    // The refusal of a receiver whose device names no usable Connection API.
    static QString notControllable();

private:
    NmosClient &client;
};
