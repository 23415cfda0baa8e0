#pragma once

#include "app/patchreport.h"

#include <QCoreApplication>
#include <QString>

class NmosClient;
struct EndpointChoice;

// The SDP of the chosen sender, or of what the chosen receiver runs, each followed by
// the SDP of the audio and data endpoints of the same device; another device's never shows.
class SdpWorkflow
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    // What to show: the SDP dialog's title and text, or, when the text is empty, the failure.
    struct View
    {
        QString title;
        QString sdp;
        PatchReport failure;
        // Shown beside the SDP: a receiver whose staged parameters are not the active ones.
        QString note = {};
    };

    explicit SdpWorkflow(NmosClient &client) : client(client) { }

    View sender(const EndpointChoice &tx);
    View receiver(const EndpointChoice &rx);

private:
    NmosClient &client;
};
