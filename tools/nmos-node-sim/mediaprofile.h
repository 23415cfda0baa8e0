#pragma once

#include <QString>

// What the simulated senders carry and the receivers accept: 1080p50 4:2:2 10-bit video
// (SMPTE ST 2110-20), 48 kHz 24-bit stereo audio (ST 2110-30) and AFD ancillary data
// (ST 2110-40), all timed from one PTP grandmaster.
namespace MediaProfile {

enum class Format { Video, Audio, Data };

constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
constexpr int frameRate = 50;
constexpr int videoBitDepth = 10;
constexpr int sampleRate = 48000;
constexpr int channelCount = 2;
constexpr int audioBitDepth = 24;
constexpr int packetTimeMs = 1;
constexpr int rtpPort = 5004;
constexpr int videoPayloadType = 96;
constexpr int audioPayloadType = 97;
constexpr int dataPayloadType = 100;
// SMPTE ST 2016-3: Active Format Description.
constexpr char ancDid[] = "0x41";
constexpr char ancSdid[] = "0x05";
constexpr char ptpGrandmaster[] = "ac-de-48-ff-fe-00-00-01";
constexpr int ptpDomain = 0;

inline QString formatUrn(Format format)
{
    switch (format) {
    case Format::Audio:
        return QStringLiteral("urn:x-nmos:format:audio");
    case Format::Data:
        return QStringLiteral("urn:x-nmos:format:data");
    case Format::Video:
        break;
    }
    return QStringLiteral("urn:x-nmos:format:video");
}

inline QString mediaType(Format format)
{
    switch (format) {
    case Format::Audio:
        return QStringLiteral("audio/L24");
    case Format::Data:
        return QStringLiteral("video/smpte291");
    case Format::Video:
        break;
    }
    return QStringLiteral("video/raw");
}

} // namespace MediaProfile
