/*
 * Runs one service instance through three states. update() or the host name's registration moves
 * it from Idle to Probing, and enough unanswered probes move it to Published, where queries are
 * answered. m_timer paces both probes and announcements, while m_responseTimer holds back
 * multicast answers that contain PTR records so that several can leave in one message. The records
 * are not stored: serviceRecords() builds them from m_service and the Hostname at each call, so
 * whatever needs the old records has to ask for them before m_service changes.
 */
#include "mdns/provider.h"

#include "mdns/dns.h"

#include <QRandomGenerator>

#include <algorithm>

namespace QMdnsEngine {

namespace {

// A unique record belongs to one owner, so its cache-flush bit lets receivers replace what they
// hold under that name. PTR records are made with false, because other hosts list their own
// instances under the same name.
Record makeRecord(const QByteArray &name, quint16 type, quint32 ttl, bool unique)
{
    Record record;
    record.setName(name);
    record.setType(type);
    record.setTtl(ttl);
    record.setFlushCache(unique);
    return record;
}

bool isShared(const Record &record)
{
    return record.type() == PTR;
}

} // namespace

Provider::Provider(AbstractServer *server, Hostname *hostname, QObject *parent)
    : QObject(parent), m_server(server), m_hostname(hostname)
{
    connect(server, &AbstractServer::messageReceived, this, &Provider::onMessageReceived);
    connect(hostname, &Hostname::registeredChanged, this, &Provider::onRegisteredChanged);
    connect(&m_timer, &Timer::timeout, this, &Provider::onTimeout);
    connect(&m_responseTimer, &Timer::timeout, this, &Provider::onResponseTimeout);
}

Provider::~Provider()
{
    if (m_state == State::Published)
        sendGoodbye(serviceRecords());
}

QByteArray Provider::instanceName() const
{
    return m_service.fullName();
}

// PTR, SRV, TXT and the type enumeration PTR (RFC 6763 section 9), in that order.
QList<Record> Provider::serviceRecords() const
{
    const QByteArray instance = instanceName();
    Record ptr = makeRecord(m_service.type(), PTR, OtherTtl, false);
    ptr.setTarget(instance);
    Record srv = makeRecord(instance, SRV, HostTtl, true);
    srv.setTarget(m_hostname ? m_hostname->hostname() : QByteArray());
    srv.setPort(m_service.port());
    Record txt = makeRecord(instance, TXT, OtherTtl, true);
    txt.setAttributes(m_service.attributes());
    Record types = makeRecord(ServiceTypeEnumeration, PTR, OtherTtl, false);
    types.setTarget(m_service.type());
    // onTimeout() and answer() pick these records by position, so a change of order or a new
    // record before the end has to be matched there.
    return {ptr, srv, txt, types};
}

// A call with the requested name and type unchanged keeps the claimed name and does not probe
// again; any other call withdraws what was published and starts over.
void Provider::update(const Service &service)
{
    Service wanted = service;
    if (!wanted.type().endsWith('.'))
        wanted.setType(wanted.type() + '.');
    // The comparison uses the requested name because m_service may hold a numbered one: after a
    // conflict a request for "Printer" runs as "Printer (2)", and a second update for "Printer"
    // must still count as the same instance.
    const bool sameInstance = m_state != State::Idle && wanted.name() == m_requestedName
        && sameName(wanted.type(), m_service.type());
    if (sameInstance) {
        const QByteArray probedName = m_service.name();
        // Has to be taken before m_service is replaced, or there would be nothing to compare the
        // new records with.
        const QList<Record> before = serviceRecords();
        m_service = wanted;
        m_service.setName(probedName);
        // While still probing nothing needs sending here, since the next probe is built from the
        // updated m_service.
        if (m_state == State::Published) {
            // RFC 6762 section 8.4: changed records are announced again; the old ones are
            // withdrawn first so that caches without cache-flush support drop them too.
            const QList<Record> after = serviceRecords();
            QList<Record> stale;
            for (const Record &record : before) {
                // Equality ignores TTL, so only changed data counts. If just the port goes from 80
                // to 8080, the old SRV alone is withdrawn, and announce() then sends the full set
                // again.
                if (!after.contains(record))
                    stale.append(record);
            }
            sendGoodbye(stale);
            m_announcements = 0;
            announce();
        }
        return;
    }
    // The goodbye must precede the assignment below, which makes serviceRecords() describe the new
    // service.
    if (m_state == State::Published)
        sendGoodbye(serviceRecords());
    m_service = wanted;
    m_requestedName = wanted.name();
    m_attempt = 1;
    m_state = State::Idle;
    m_timer.stop();
    // If the host name is not registered yet, the state stays Idle and onRegisteredChanged()
    // starts the probing later.
    if (m_hostname && m_hostname->isRegistered())
        startProbing();
}

void Provider::startProbing()
{
    // The number is added to the requested name, not to the current one, so a second conflict
    // gives "Printer (3)" and not "Printer (2) (3)".
    m_service.setName(m_attempt == 1
                          ? m_requestedName
                          : m_requestedName + " (" + QByteArray::number(m_attempt) + ')');
    m_state = State::Probing;
    m_probesSent = 0;
    // The random first delay, from 0 to just under ProbeInterval milliseconds, keeps hosts that
    // start together from probing in step.
    m_timer.start(QRandomGenerator::global()->bounded(int(ProbeInterval)));
}

void Provider::onRegisteredChanged(bool registered)
{
    // The requested name is empty until update() has supplied a service, so there is nothing to
    // publish before that.
    if (!registered || m_requestedName.isEmpty())
        return;
    // A provider in the Probing state needs no action, because each probe reads the current host
    // name when it is built.
    if (m_state == State::Published) {
        // The host was renamed: the SRV record names the new one.
        m_announcements = 0;
        announce();
    } else if (m_state == State::Idle) {
        startProbing();
    }
}

void Provider::sendGoodbye(const QList<Record> &records)
{
    if (!m_server || records.isEmpty())
        return;
    Message message;
    message.setResponse(true);
    // Iterates by value because the TTL is changed on the copy. The service type's own PTR is
    // withdrawn too, as its target names just this instance.
    for (Record record : records) {
        if (sameName(record.name(), ServiceTypeEnumeration))
            continue; // shared with other services of the type
        record.setTtl(0);
        message.addRecord(record);
    }
    if (!message.records().isEmpty())
        m_server->sendMessageToAll(message);
}

void Provider::onTimeout()
{
    if (!m_server)
        return;
    // Each probe is followed by a full ProbeInterval of listening, the last one included. Only the
    // timeout after that publishes, and it falls through to the first announcement at once.
    if (m_state == State::Probing) {
        if (m_probesSent < ProbeCount) {
            // RFC 6762 section 8.2: ANY for the instance, proposed SRV and TXT as authority.
            Message probe;
            Query query(instanceName(), ANY);
            query.setUnicastResponse(true);
            probe.addQuery(query);
            const QList<Record> records = serviceRecords();
            probe.addAuthorityRecord(records.at(1));
            probe.addAuthorityRecord(records.at(2));
            m_server->sendMessageToAll(probe);
            ++m_probesSent;
            m_timer.start(ProbeInterval);
            return;
        }
        m_state = State::Published;
        m_announcements = 0;
        qCDebug(lcMdns) << "Publishing" << instanceName();
    }
    if (m_state == State::Published)
        announce();
}

// Callers set m_announcements to 0 to begin a new series: the first call raises it to 1 and starts
// the timer, the second raises it to 2 and ends the series.
void Provider::announce()
{
    Message message;
    message.setResponse(true);
    const QList<Record> records = serviceRecords();
    for (const Record &record : records)
        message.addRecord(record);
    if (m_hostname) {
        const auto addresses = m_hostname->addressRecords();
        for (const Record &record : addresses)
            message.addAdditionalRecord(record);
    }
    m_server->sendMessageToAll(message);
    // RFC 6762 section 8.3: at least two announcements, one second apart.
    if (++m_announcements < 2)
        m_timer.start(AnnounceInterval);
}

// A conflict is a live SRV or TXT record under our instance name whose data differs from ours,
// such as an SRV with another port. Identical records, among them our own if they come back, do
// not count, nor do goodbyes with TTL 0.
bool Provider::conflicts(const Message &message) const
{
    const QList<Record> ours = serviceRecords();
    for (const QList<Record> *section : message.answerSections()) {
        for (const Record &record : *section) {
            if ((record.type() == SRV || record.type() == TXT) && record.ttl() > 0
                && sameName(record.name(), instanceName()) && !ours.contains(record))
                return true;
        }
    }
    return false;
}

void Provider::onMessageReceived(const Message &message)
{
    if (!m_server || m_state == State::Idle)
        return;
    if (message.isResponse()) {
        // RFC 6762 section 9: another host holds the name; pick the next one and probe again.
        if (m_state == State::Probing && conflicts(message)) {
            qCDebug(lcMdns) << "Service name" << instanceName() << "is taken";
            ++m_attempt;
            startProbing();
        }
        return;
    }
    if (m_state == State::Published) {
        // A follow-up packet may hold known answers and no questions. answer() finds nothing to do
        // with such a packet, so the waiting records have to be removed here.
        dropKnownAnswers(message);
        answer(message);
    }
}

// Acts only while a response waits for the querier whose truncated query began the wait; known
// answers from another address leave it untouched.
void Provider::dropKnownAnswers(const Message &message)
{
    if (!m_responseTimer.isActive() || m_truncatedQuerier.isNull()
        || message.address() != m_truncatedQuerier)
        return;
    Message rest;
    rest.setResponse(true);
    for (const Record &record : m_pendingResponse.records()) {
        if (!message.hasKnownAnswer(record))
            rest.addRecord(record);
    }
    if (rest.records().size() == m_pendingResponse.records().size())
        return;
    // Additional records are not worth sending alone, so once the last answer is known the whole
    // response is cancelled.
    if (rest.records().isEmpty()) {
        m_responseTimer.stop();
        m_pendingResponse = Message();
        m_truncatedQuerier.clear();
        return;
    }
    for (const Record &record : m_pendingResponse.additionalRecords())
        rest.addAdditionalRecord(record);
    // The timer keeps running, so the remaining records still leave at the time first chosen.
    m_pendingResponse = rest;
}

void Provider::answer(const Message &message)
{
    const QList<Record> records = serviceRecords();
    const Record &ptr = records.at(0);
    const Record &srv = records.at(1);
    const Record &txt = records.at(2);
    const Record &types = records.at(3);
    QList<Record> answers;
    QList<Record> additional;
    // A source port other than MdnsPort marks a legacy querier, which gets its reply directly
    // whatever its questions ask for.
    bool unicast = message.port() != MdnsPort;
    const auto queries = message.queries();
    for (const Query &query : queries) {
        const quint16 type = query.type();
        const bool any = type == ANY;
        QList<Record> matched;
        if (sameName(query.name(), m_service.type()) && (any || type == PTR)) {
            matched.append(ptr);
            // RFC 6763 section 12.1: SRV, TXT and addresses ride along with the PTR.
            additional << srv << txt;
        } else if (sameName(query.name(), ServiceTypeEnumeration) && (any || type == PTR)) {
            matched.append(types);
        } else if (sameName(query.name(), instanceName())) {
            if (any || type == SRV)
                matched.append(srv);
            if (any || type == TXT)
                matched.append(txt);
        }
        for (const Record &record : qAsConst(matched)) {
            if (!message.hasKnownAnswer(record) && !answers.contains(record))
                answers.append(record);
        }
        // Only questions about this service count, so a unicast request on an unrelated question
        // in the same packet does not change how the reply is sent.
        if (!matched.isEmpty())
            unicast = unicast || query.unicastResponse();
    }
    if (answers.isEmpty())
        return;
    if (m_hostname && (answers.contains(srv) || additional.contains(srv)))
        additional += m_hostname->addressRecords();

    Message reply;
    reply.setReplyTo(message);
    const bool legacy = message.port() != MdnsPort;
    const auto add = [&](Record record, bool isAnswer) {
        // RFC 6762 section 6.7: legacy unicast answers: no cache-flush bit, TTL 10 s at most.
        if (legacy) {
            record.setFlushCache(false);
            record.setTtl(qMin<quint32>(record.ttl(), 10));
        }
        // A packet asking for both the type's PTR and the instance's SRV puts the SRV in both
        // lists; it is sent once, as an answer. The check still works after the legacy changes
        // above, since equality ignores TTL and the cache-flush bit.
        if (isAnswer)
            reply.addRecord(record);
        else if (!answers.contains(record))
            reply.addAdditionalRecord(record);
    };
    for (const Record &record : qAsConst(answers))
        add(record, true);
    for (const Record &record : qAsConst(additional))
        add(record, false);

    const bool shared = std::any_of(answers.begin(), answers.end(), isShared);
    // Unicast replies and replies without a PTR leave at once. An SRV query on MdnsPort is thus
    // multicast immediately, while a PTR query without the unicast bit goes on to the delayed path
    // below.
    if (unicast || !shared) {
        if (unicast)
            m_server->sendMessage(reply);
        else
            m_server->sendMessageToAll(reply);
        return;
    }
    // RFC 6762 section 6: a shared answer waits a random 20 to 120 ms; section 7.2: 400 to
    // 500 ms for a query with more known answers to come. Known answers of one querier's
    // further packets do not hold back what another querier asked for meanwhile, and the wait
    // is never prolonged: a querier repeating truncated queries holds nothing back for longer.
    if (!m_responseTimer.isActive())
        m_truncatedQuerier = message.isTruncated() ? message.address() : QHostAddress();
    else if (message.address() != m_truncatedQuerier)
        m_truncatedQuerier.clear();
    for (const Record &record : reply.records()) {
        if (!m_pendingResponse.records().contains(record))
            m_pendingResponse.addRecord(record);
    }
    for (const Record &record : reply.additionalRecords()) {
        if (!m_pendingResponse.additionalRecords().contains(record))
            m_pendingResponse.addAdditionalRecord(record);
    }
    m_pendingResponse.setResponse(true);
    // bounded(101) yields 0 to 100, giving 20 to 120 ms or 400 to 500 ms. Records added while the
    // timer runs join the wait in progress and do not restart it.
    if (!m_responseTimer.isActive()) {
        const int least = m_truncatedQuerier.isNull() ? 20 : 400;
        m_responseTimer.start(least + QRandomGenerator::global()->bounded(101));
    }
}

void Provider::onResponseTimeout()
{
    // The waiting state is emptied before sending, so the next shared answer starts from an empty
    // response with no querier remembered.
    const Message response = m_pendingResponse;
    m_pendingResponse = Message();
    m_truncatedQuerier.clear();
    if (m_server && !response.records().isEmpty())
        m_server->sendMessageToAll(response);
}

} // namespace QMdnsEngine
