/*
 * Scans an SDP description line by line and reduces it to receiver transport parameters.
 * Session-level lines are remembered until the first m= line, after which the media-level ones
 * take precedence, and the scan stops at a second m= line. Once the loop is done, the collected
 * addresses decide between multicast and unicast and where the source comes from.
 */
#include "sdptransport.h"

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

namespace {

// "IN IP4 239.1.2.3/64" -> "239.1.2.3"; empty when it names no address.
QString connectionAddress(const QString &value)
{
    // Exactly three fields are required, and a host name in place of a numeric address also gives
    // an empty result.
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts.at(0) != QLatin1String("IN"))
        return {};
    const QString address = parts.at(2).section(QLatin1Char('/'), 0, 0);
    return QHostAddress(address).isNull() ? QString() : address;
}

} // namespace

std::optional<QJsonObject> SdpTransport::receiverParams(const QByteArray &sdp)
{
    // Splitting at the line feed and trimming each line accepts both CRLF and bare LF endings.
    const QList<QByteArray> lines = sdp.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "v=0")
        return std::nullopt;

    QString sessionAddress;
    QString mediaAddress;
    QString source;
    QString originAddress;
    int port = 0;
    bool inMedia = false;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw.trimmed());
        if (line.startsWith(QLatin1String("m="))) {
            if (inMedia)
                break; // only the first media description is received
            inMedia = true;
            bool ok = false;
            // The second field may carry a port count: "m=video 5004/2 RTP/AVP 96" gives 5004.
            // Port 0 is refused below along with anything that is not a number.
            port = line.section(QLatin1Char(' '), 1, 1).section(QLatin1Char('/'), 0, 0).toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return std::nullopt;
        } else if (line.startsWith(QLatin1String("o="))) {
            // "o=<user> <sess-id> <sess-version> IN IP4 <address>"
            originAddress = connectionAddress(line.mid(2).section(QLatin1Char(' '), 3));
        } else if (line.startsWith(QLatin1String("c="))) {
            (inMedia ? mediaAddress : sessionAddress) = connectionAddress(line.mid(2));
        } else if (line.startsWith(QLatin1String("a=source-filter:"))) {
            // RFC 4570: "incl IN IP4 <destination> <source> ..."
            const QStringList parts = line.mid(16).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() >= 5 && parts.at(0) == QLatin1String("incl"))
                source = parts.at(4);
        }
    }
    // A c= line inside the media description overrides the session's; if it held no usable
    // address, the session's still applies.
    const QString address = mediaAddress.isEmpty() ? sessionAddress : mediaAddress;
    if (!inMedia || address.isEmpty())
        return std::nullopt;

    // Without a source filter a multicast stream is any-source, a unicast one comes from
    // the originator of the session.
    const bool multicast = QHostAddress(address).isMulticast();
    // The originator may be empty too, in which case source_ip becomes null below.
    if (source.isEmpty() && !multicast)
        source = originAddress;
    QJsonObject params;
    // Null is written explicitly for unicast, so that applying these parameters can clear a group
    // left from an earlier connection.
    params.insert(QStringLiteral("multicast_ip"), multicast ? QJsonValue(address) : QJsonValue());
    params.insert(QStringLiteral("source_ip"),
                  source.isEmpty() ? QJsonValue() : QJsonValue(source));
    params.insert(QStringLiteral("destination_port"), port);
    return params;
}
