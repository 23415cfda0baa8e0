#pragma once

#include "mediaprofile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Writes the SDP transport file of a sender (RFC 4566) as SMPTE ST 2110-20, -30 or -40
// describe it, from the sender's active RTP transport parameters.
class SdpBuilder
{
public:
    struct Session
    {
        MediaProfile::Format format = MediaProfile::Format::Video;
        QString name; // s=
        quint32 id = 0; // o= sess-id, stable for a sender
        quint32 version = 0; // o= sess-version, grows with every activation
        QJsonObject transportParams; // one leg, "auto" already resolved
    };

    static QByteArray build(const Session &session);
};
