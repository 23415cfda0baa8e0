/*
 * Sets a router between one fake mDNS server and two channels, one for each simulated node. Each
 * node announces its records through its channel, which is how the router can know its names.
 * Messages delivered by the server then come out of the channels split by node, and the test
 * collects them by label and checks who got what.
 */
#include "mdnsrouter.h"

#include "../mdns/fakeserver.h"
#include "mdns/dns.h"

#include <QtTest>

using namespace QMdnsEngine;

namespace {

const QByteArray NodeType = "_nmos-node._tcp.local.";

QByteArray instance(const char *label)
{
    return QByteArray(label) + '.' + NodeType;
}

// Flattens the questions of all messages into "name/type" and sorts them, so the comparison
// depends neither on their order nor on how they were split over messages. Type 12 is PTR and 33
// is SRV.
QStringList questionsOf(const QList<Message> &messages)
{
    QStringList questions;
    for (const Message &message : messages) {
        for (const Query &query : message.queries())
            questions << QString::fromUtf8(query.name()) + QLatin1Char('/')
                    + QString::number(query.type());
    }
    questions.sort();
    return questions;
}

} // namespace

class tst_MdnsRouter : public QObject
{
    Q_OBJECT

private slots:
    void eachNodeGetsWhatNamesIt();
};

// A query's questions and known answers reach the nodes they name, each only its own.
void tst_MdnsRouter::eachNodeGetsWhatNamesIt()
{
    FakeServer server;
    MdnsRouter router(&server);
    QMap<QByteArray, QList<Message>> received;
    for (const char *label : {"a", "b"}) {
        MdnsChannel *channel = router.addChannel();
        // addChannel() takes no name, so this announcement is all that ties the channel to its
        // instance.
        channel->sendMessageToAll(
            records::response({records::ptr(NodeType, instance(label)),
                               records::srv(instance(label), QByteArray(label) + ".local.", 80)}));
        connect(channel, &AbstractServer::messageReceived, this,
                [&received, label](const Message &message) { received[label].append(message); });
    }

    Message query;
    query.addQuery(Query(instance("a"), SRV));
    query.addQuery(Query(instance("b"), SRV));
    // The service type is common to both nodes, so this question must reach both, unlike the two
    // SRV questions.
    query.addQuery(Query(NodeType, PTR));
    // Marks that more known answers follow in another message; the flag must survive the split.
    query.setTruncated(true);
    server.deliver(query);
    QCOMPARE(questionsOf(received.value("a")),
             QStringList({"_nmos-node._tcp.local./12", "a._nmos-node._tcp.local./33"}));
    QCOMPARE(questionsOf(received.value("b")),
             QStringList({"_nmos-node._tcp.local./12", "b._nmos-node._tcp.local./33"}));
    QVERIFY(received.value("a").first().isTruncated());

    // The rest of the known answers (RFC 6762 section 7.2): a PTR record goes by its target.
    Message rest;
    rest.addRecord(records::ptr(NodeType, instance("b")));
    server.deliver(rest);
    // The record's owner name is the shared type, which would match both nodes. Only its target
    // names b, so a still has just the first message.
    QCOMPARE(received.value("a").size(), 1);
    QCOMPARE(received.value("b").size(), 2);
    QVERIFY(received.value("b").last().queries().isEmpty());
    QCOMPARE(received.value("b").last().records().first().target(), instance("b"));
}

QTEST_MAIN(tst_MdnsRouter)
#include "tst_mdnsrouter.moc"
