#pragma once

#include "mdns/abstractserver.h"
#include "mdns/record.h"
#include "mdns/timer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

namespace QMdnsEngine {

/// Claims "<machine name>.local." (or a given name) for this machine: probes for the name
/// (RFC 6762 section 8.1), takes "<name>-2.local." and so on after a conflict (section 9),
/// announces the A and AAAA records (section 8.3) and answers queries for them.
class Hostname : public QObject
{
    Q_OBJECT

public:
    explicit Hostname(AbstractServer *server, QObject *parent = nullptr);
    /// Claims "<name>.local." for \a addresses only; an empty name or list stands for the
    /// machine's name or all of its addresses.
    Hostname(AbstractServer *server, const QByteArray &name, const QList<QHostAddress> &addresses,
             QObject *parent = nullptr);

    bool isRegistered() const { return m_registered; }
    /// The name claimed or being probed for, e.g. "studio-a.local.".
    QByteArray hostname() const { return m_hostname; }
    /// This machine's current A and AAAA records for hostname().
    QList<Record> addressRecords() const;

signals:
    void registeredChanged(bool registered);

private:
    void startProbing();
    void onTimeout();
    void onMessageReceived(const Message &message);
    bool conflicts(const Message &message) const;
    void answer(const Message &message);
    void announce();

    QPointer<AbstractServer> m_server;
    QByteArray m_baseName;
    QList<QHostAddress> m_addresses;
    QByteArray m_hostname;
    int m_attempt = 1;
    int m_probesSent = 0;
    int m_announcements = 0;
    bool m_registered = false;
    Timer m_timer;
};

} // namespace QMdnsEngine
