#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Debian's python3-dnslib as a unicast DNS server on 127.0.0.1:53, for tests inside a
// private network namespace (where binding port 53 is allowed).
class DnsServer
{
public:
    DnsServer() = default;
    ~DnsServer();
    DnsServer(const DnsServer &) = delete;
    DnsServer &operator=(const DnsServer &) = delete;

    // False when it could not listen, as outside a namespace.
    bool start();
    // Serves these records from now on; names in silent get no answer at all.
    bool serve(const QJsonArray &records, const QStringList &silent = {});
    QString errors();

    // Records of a DNS-SD instance "<instance>.<type>.<domain>" (RFC 6763): PTR, SRV, TXT.
    static QJsonArray instance(const QString &instance, const QString &type, const QString &domain,
                               const QString &target, quint16 port, const QStringList &txt);
    static QJsonObject address(const QString &name, const QString &address);

private:
    bool waitFor(const QByteArray &line);

    QProcess process;
};
