#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QLoggingCategory>

namespace QMdnsEngine {

Q_DECLARE_LOGGING_CATEGORY(lcMdns)

/// Resource record types (RFC 1035, RFC 2782, RFC 3596, RFC 4034) and the ANY query type.
enum RecordType : quint16 { A = 1, PTR = 12, TXT = 16, AAAA = 28, SRV = 33, NSEC = 47, ANY = 255 };

/// The multicast DNS port and groups (RFC 6762 section 3).
constexpr quint16 MdnsPort = 5353;
QHostAddress mdnsIpv4Address();
QHostAddress mdnsIpv6Address();

/// Claiming a name: three probes 250 ms apart, the first after a random 0 to 250 ms (RFC 6762
/// section 8.1), then announcements one second apart (section 8.3).
constexpr int ProbeCount = 3;
constexpr qint64 ProbeInterval = 250;
constexpr qint64 AnnounceInterval = 1000;

/// Record lifetimes in seconds: 120 for records with a host name, 75 minutes for the others
/// (RFC 6762 section 10).
constexpr quint32 HostTtl = 120;
constexpr quint32 OtherTtl = 4500;

/// Intervals between continuous queries double, up to one hour (RFC 6762 section 5.2).
constexpr qint64 MaximumQueryInterval = 60 * 60 * 1000;

/// The name that DNS-SD type enumeration browses (RFC 6763 section 9).
constexpr const char *ServiceTypeEnumeration = "_services._dns-sd._udp.local.";

/// DNS names are written as dot-separated labels with a trailing dot; a "." or "\" inside a
/// label is escaped with "\" so that instance names may contain dots (RFC 6763 section 4.3).
QList<QByteArray> splitName(const QByteArray &name);
QByteArray joinLabels(const QList<QByteArray> &labels);

/// Names compare case-insensitively for ASCII letters only (RFC 6762 section 16).
QByteArray foldName(const QByteArray &name);
bool sameName(const QByteArray &a, const QByteArray &b);

} // namespace QMdnsEngine
