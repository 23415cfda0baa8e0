#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

// Reads the RTP transport parameters a receiver needs from a sender's SDP: the group or
// unicast address of "c=", the port of the first "m=", and the source of "a=source-filter"
// or, for unicast without a filter, the originator of "o=".
class SdpTransport
{
public:
    // Receiver transport parameters ("multicast_ip", "source_ip", "destination_port"), or
    // nothing when the text is not an SDP description with a connection and a media line.
    static std::optional<QJsonObject> receiverParams(const QByteArray &sdp);
};
