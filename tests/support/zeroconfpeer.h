#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

// Debian's python3-zeroconf as an independent mDNS peer on 127.0.0.1, for tests that run
// inside a private network namespace.
class ZeroconfPeer
{
public:
    ZeroconfPeer();
    ~ZeroconfPeer();
    ZeroconfPeer(const ZeroconfPeer &) = delete;
    ZeroconfPeer &operator=(const ZeroconfPeer &) = delete;

    bool start();
    // Block until the peer has announced (or withdrawn) the service.
    bool registerService(const QString &name, const QString &type, quint16 port,
                         const QJsonObject &txt, const QString &host = {});
    bool updateService(const QString &name, const QString &type, quint16 port,
                       const QJsonObject &txt, const QString &host = {});
    bool unregisterService(const QString &name, const QString &type);
    // Blocks until the peer browses for the type; what it finds comes from waitForEvent().
    bool browse(const QString &type);
    // Runs the event loop until the peer reports the next browse event called event ("found",
    // "updated" or "removed"), skipping other events before it; empty if none comes in time.
    QJsonObject waitForEvent(const QString &event, int timeoutMs);
    QString errors(); // what the peer wrote to standard error so far

private:
    bool command(const QJsonObject &command);
    // Blocks until the peer writes a line of the given event; empty if none comes in time.
    QJsonObject takeLine(const QString &event);
    void readLines();

    QProcess process;
    QList<QJsonObject> lines; // what the peer wrote and nobody has taken yet
};
