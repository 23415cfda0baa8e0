#pragma once

#include "connectionendpoint.h"

class NodeModel;

// The single RTP leg of a simulated sender or receiver: its first parameters, what "auto"
// stands for, and the constraints (IS-05 v1.1 sender_transport_params_rtp.json and
// receiver_transport_params_rtp.json, the parameters every RTP endpoint must support).
class RtpSetup
{
public:
    // A sender transmits from the start, to its own multicast group.
    static ConnectionEndpoint::Setup sender(const NodeModel &model, const QString &id);
    // A receiver starts switched off, its interface and port left to "auto".
    static ConnectionEndpoint::Setup receiver(const NodeModel &model, const QString &id);
};
