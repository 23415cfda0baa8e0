#pragma once

#include "mdns/abstractserver.h"
#include "mdns/hostname.h"
#include "mdns/service.h"
#include "mdns/timer.h"

#include <QObject>
#include <QPointer>

namespace QMdnsEngine {

/// Publishes one DNS-SD service on the host claimed by a Hostname: probes for the instance
/// name (RFC 6762 section 8.1, renaming to "name (2)" and so on after a conflict), announces
/// PTR, SRV and TXT (section 8.3), answers queries for them and says goodbye when the
/// service changes or the provider is destroyed (section 10.1). Several providers may share
/// one server and one hostname.
class Provider : public QObject
{
    Q_OBJECT

public:
    Provider(AbstractServer *server, Hostname *hostname, QObject *parent = nullptr);
    ~Provider() override;

    /// Publishes \a service; its host name is taken from the Hostname.
    void update(const Service &service);

private:
    enum class State { Idle, Probing, Published };

    QByteArray instanceName() const;
    QList<Record> serviceRecords() const;
    void startProbing();
    void sendGoodbye(const QList<Record> &records);
    void announce();
    void onTimeout();
    void onRegisteredChanged(bool registered);
    void onMessageReceived(const Message &message);
    bool conflicts(const Message &message) const;
    void answer(const Message &message);
    void dropKnownAnswers(const Message &message);
    void onResponseTimeout();

    QPointer<AbstractServer> m_server;
    QPointer<Hostname> m_hostname;
    Service m_service;
    QByteArray m_requestedName;
    int m_attempt = 1;
    State m_state = State::Idle;
    int m_probesSent = 0;
    int m_announcements = 0;
    Timer m_timer;
    // Answers with shared records wait 20 to 120 ms and go out together (RFC 6762 section 6),
    // 400 to 500 ms when they answer a query whose known answers go on in further packets
    // (section 7.2): those packets, from that querier, take their records out.
    Message m_pendingResponse;
    Timer m_responseTimer;
    QHostAddress m_truncatedQuerier;
};

} // namespace QMdnsEngine
