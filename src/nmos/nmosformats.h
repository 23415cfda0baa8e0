#pragma once

#include <QJsonValue>
#include <QLatin1String>
#include <QString>

// The format URNs of flows and receivers (IS-04 v1.3 "format"), the essences the product
// patches, and the tag of the BCP-002-01 natural group hints.
namespace NmosFormat {

inline const QLatin1String videoUrn("urn:x-nmos:format:video");
inline const QLatin1String audioUrn("urn:x-nmos:format:audio");
inline const QLatin1String dataUrn("urn:x-nmos:format:data");

// "<group name>:<role>[:<scope>]", the scope "device" (the default) or "node".
inline const QLatin1String groupHintTag("urn:x-nmos:tag:grouphint/v1.0");

// In this order wherever essences are listed; Other for any other format.
enum class Essence { Video = 0, Audio = 1, Data = 2, Other = 3 };

inline QLatin1String urnOf(Essence essence)
{
    switch (essence) {
    case Essence::Audio:
        return audioUrn;
    case Essence::Data:
        return dataUrn;
    default:
        return videoUrn;
    }
}

// A format matches only as a JSON string equal to the URN.
inline Essence essenceOf(const QJsonValue &format)
{
    if (!format.isString())
        return Essence::Other;
    const QString urn = format.toString();
    if (urn == videoUrn)
        return Essence::Video;
    if (urn == audioUrn)
        return Essence::Audio;
    if (urn == dataUrn)
        return Essence::Data;
    return Essence::Other;
}

} // namespace NmosFormat
