#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>

// Debian's python3-zeroconf as an independent mDNS responder on 127.0.0.1, for tests that
// run inside a private network namespace.
class ZeroconfPeer
{
public:
    ZeroconfPeer();
    ~ZeroconfPeer();
    ZeroconfPeer(const ZeroconfPeer &) = delete;
    ZeroconfPeer &operator=(const ZeroconfPeer &) = delete;

    bool start();
    // Blocks until the peer has announced (or withdrawn) the service.
    bool registerService(const QString &name, const QString &type, quint16 port,
                         const QJsonObject &txt, const QString &host = {});
    bool updateService(const QString &name, const QString &type, quint16 port,
                       const QJsonObject &txt, const QString &host = {});
    bool unregisterService(const QString &name, const QString &type);
    QString errors(); // what the peer wrote to standard error so far

private:
    bool command(const QJsonObject &command);

    QProcess process;
};
