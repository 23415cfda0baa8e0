/*
 * Turns a sender's transport parameters into SDP text in one pass. The session lines come first,
 * then a single media description with its connection address, an optional source filter, the
 * format's attributes and the clock lines. SDP fixes this order, so the appends to the string
 * cannot be rearranged freely. The helpers are stateless and choose their text from the address or
 * the media format.
 */
#include "sdpbuilder.h"

#include <QHostAddress>
#include <QStringList>

namespace {

// Text that does not parse as an address has no IPv6 protocol either, so it is labelled IP4 as
// well.
QString addressType(const QString &address)
{
    return QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol
        ? QStringLiteral("IP6")
        : QStringLiteral("IP4");
}

bool isMulticast(const QString &address)
{
    return QHostAddress(address).isMulticast();
}

QString mediaLines(MediaProfile::Format format)
{
    using namespace MediaProfile;
    // Video leaves the switch and is handled after it, so a value without a case of its own also
    // gets the video lines. Each arg() call fills the lowest placeholder number left, wherever it
    // occurs, so one payload type argument serves both rtpmap and fmtp.
    switch (format) {
    case Format::Audio:
        return QStringLiteral("a=rtpmap:%1 L%2/%3/%4\r\n"
                              "a=fmtp:%1 channel-order=SMPTE2110.(ST)\r\n"
                              "a=ptime:%5\r\n")
            .arg(audioPayloadType)
            .arg(audioBitDepth)
            .arg(sampleRate)
            .arg(channelCount)
            .arg(packetTimeMs);
    case Format::Data:
        // RFC 8331 section 3.1.
        return QStringLiteral("a=rtpmap:%1 smpte291/90000\r\n"
                              "a=fmtp:%1 DID_SDID={%2,%3}\r\n")
            .arg(dataPayloadType)
            .arg(QLatin1String(ancDid), QLatin1String(ancSdid));
    case Format::Video:
        break;
    }
    // SMPTE ST 2110-20 section 7: the required format-specific parameters.
    return QStringLiteral("a=rtpmap:%1 raw/90000\r\n"
                          "a=fmtp:%1 sampling=YCbCr-4:2:2; width=%2; height=%3; exactframerate=%4; "
                          "depth=%5; TCS=SDR; colorimetry=BT709; PM=2110GPM; SSN=ST2110-20:2017; "
                          "TP=2110TPN\r\n")
        .arg(videoPayloadType)
        .arg(frameWidth)
        .arg(frameHeight)
        .arg(frameRate)
        .arg(videoBitDepth);
}

// The number must be the one mediaLines() writes for the same format, because the m= line refers
// to its rtpmap and fmtp lines by payload type.
int payloadType(MediaProfile::Format format)
{
    switch (format) {
    case MediaProfile::Format::Audio:
        return MediaProfile::audioPayloadType;
    case MediaProfile::Format::Data:
        return MediaProfile::dataPayloadType;
    case MediaProfile::Format::Video:
        break;
    }
    return MediaProfile::videoPayloadType;
}

} // namespace

QByteArray SdpBuilder::build(const Session &session)
{
    // The parameters must be resolved beforehand: a port still holding the string "auto" would be
    // read as 0 by toInt(), and a source "auto" would be written out as it stands.
    const QString source = session.transportParams.value(QStringLiteral("source_ip")).toString();
    const QString destination
        = session.transportParams.value(QStringLiteral("destination_ip")).toString();
    const int port = session.transportParams.value(QStringLiteral("destination_port")).toInt();
    const bool multicast = isMulticast(destination);

    // The last arg() call replaces its three placeholders in one step, so a session name that
    // itself contains something like "%1" is copied unchanged.
    QString sdp = QStringLiteral("v=0\r\n"
                                 "o=- %1 %2 IN %3 %4\r\n"
                                 "s=%5\r\n"
                                 "t=0 0\r\n")
                      .arg(session.id)
                      .arg(session.version)
                      .arg(addressType(source), source, session.name);
    // Ancillary data is announced as "video" too, since smpte291 is registered as a video media
    // type; the payload type tells the two apart.
    sdp += QStringLiteral("m=%1 %2 RTP/AVP %3\r\n")
               .arg(session.format == MediaProfile::Format::Audio ? QStringLiteral("audio")
                                                                  : QStringLiteral("video"))
               .arg(port)
               .arg(payloadType(session.format));
    // RFC 4566 section 5.7: an IPv4 multicast address carries a TTL.
    const bool withTtl = multicast && addressType(destination) == QLatin1String("IP4");
    sdp += QStringLiteral("c=IN %1 %2%3\r\n")
               .arg(addressType(destination), destination,
                    withTtl ? QStringLiteral("/64") : QString());
    if (multicast) {
        // RFC 4570: receivers join the group for this source only.
        sdp += QStringLiteral("a=source-filter: incl IN %1 %2 %3\r\n")
                   .arg(addressType(destination), destination, source);
    }
    sdp += mediaLines(session.format);
    // SMPTE ST 2110-10 section 8: the reference clock and the media clock.
    QString grandmaster = QLatin1String(MediaProfile::ptpGrandmaster);
    sdp += QStringLiteral("a=ts-refclk:ptp=IEEE1588-2008:%1:%2\r\n"
                          "a=mediaclk:direct=0\r\n")
               .arg(grandmaster.toUpper())
               .arg(MediaProfile::ptpDomain);
    return sdp.toUtf8();
}
