/*
 * Checks the per-node sender and receiver entries that a RegistryState derives from whole
 * listings, and the address picked from a node's endpoints. Small helpers build the JSON
 * resources, and plant() applies them as one complete listing per type, linked by ids: a sender or
 * receiver names its device, the device names its node, and a sender also names its flow. The
 * entry tests each build a fresh plant, so they share no state and run in any order. The address
 * test skips the state and feeds node objects straight to registryNodeEndpoint().
 */
#include "nmos/registryentries.h"

#include "nmos/registrystate.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

namespace {

QJsonObject node(const QString &id, const QString &label, const QJsonArray &endpoints)
{
    return {{"id", id}, {"label", label}, {"api", QJsonObject {{"endpoints", endpoints}}}};
}

// The port goes in as a JSON number, so the row that needs a textual port has to build its object
// by hand.
QJsonObject endpoint(const QString &host, int port, const QString &protocol = "http")
{
    return {{"host", host}, {"port", port}, {"protocol", protocol}, {"authorization", false}};
}

QJsonObject device(const QString &id, const QString &nodeId, const QJsonArray &controls)
{
    return {{"id", id}, {"node_id", nodeId}, {"controls", controls}};
}

QJsonObject control(const QString &href, const QString &type = "urn:x-nmos:control:sr-ctrl/v1.1")
{
    return {{"href", href}, {"type", type}};
}

// The last two arguments are the one field that differs by kind: senders pass "flow_id", since
// their format is found through the flow, while receivers pass their own "format".
QJsonObject resource(const QString &id, const QString &label, const QString &deviceId,
                     const QString &key, const QString &value)
{
    return {{"id", id}, {"label", label}, {"device_id", deviceId}, {key, value}};
}

QueryListing listing(QueryResourceType type, const QVector<QJsonObject> &resources)
{
    QueryListing list;
    list.type = type;
    list.resources = resources;
    // Each type is applied once per state here, so every listing stands for the whole list of its
    // type.
    list.complete = true;
    return list;
}

// Studio A at 10.0.0.2:80 (its http endpoint after an https one) with video, audio and a
// repeated label; Studio B reachable only over https; a device of a node the registry lacks.
std::shared_ptr<RegistryState> plant()
{
    auto state = std::make_shared<RegistryState>();
    state->apply(listing(
        QueryResourceType::Nodes,
        {node("na", "Studio A", {endpoint("10.0.0.2", 443, "https"), endpoint("10.0.0.2", 80)}),
         node("nb", "Studio B", {endpoint("10.0.0.3", 443, "https")})}));
    // "da" lists an unrelated control first, so its Connection API has to be found by type and not
    // by position. "dx" names a node that is in no listing, and "dn" has only the unrelated
    // control.
    state->apply(
        listing(QueryResourceType::Devices,
                {device("da", "na",
                        {control("http://10.0.0.2/x-nmos/other/", "urn:x-nmos:control:other"),
                         control("http://10.0.0.2:80/x-nmos/connection/v1.1/")}),
                 device("db", "nb",
                        {control("https://10.0.0.3/x-nmos/connection/v1.0/",
                                 "urn:x-nmos:control:sr-ctrl/v1.0")}),
                 device("dx", "gone", {}),
                 device("dn", "na",
                        {control("http://10.0.0.2/x-nmos/other/", "urn:x-nmos:control:other")})}));
    state->apply(listing(QueryResourceType::Flows,
                         {{{"id", "fv"}, {"format", "urn:x-nmos:format:video"}},
                          {{"id", "fa"}, {"format", "urn:x-nmos:format:audio"}}}));
    // Three senders of "da" share the label "Cam1", but s2 is audio through flow "fa", which
    // leaves s3 and s4 as the repeated pair. s6 belongs to "dx", so no node asked for may show it.
    state->apply(listing(QueryResourceType::Senders,
                         {resource("s1", "Cam2", "da", "flow_id", "fv"),
                          resource("s2", "Cam1", "da", "flow_id", "fa"),
                          resource("s3", "Cam1", "da", "flow_id", "fv"),
                          resource("s4", "Cam1", "da", "flow_id", "fv"),
                          resource("s5", "Cam9", "db", "flow_id", "fv"),
                          resource("s6", "Cam8", "dx", "flow_id", "fv")}));
    // r1 and r2 share a label but differ in format, and r4 sits on the device without a Connection
    // API.
    state->apply(listing(QueryResourceType::Receivers,
                         {resource("r1", "Mon1", "da", "format", "urn:x-nmos:format:audio"),
                          resource("r2", "Mon1", "da", "format", "urn:x-nmos:format:video"),
                          resource("r3", "Mon2", "da", "format", "urn:x-nmos:format:video"),
                          resource("r4", "Mon4", "dn", "format", "urn:x-nmos:format:video")}));
    return state;
}

// Texts follow the order of the nodes asked for and then that of each node's entries, so comparing
// the list checks the order as well.
QStringList texts(const RegistryState &state, const QStringList &nodes)
{
    QStringList list;
    for (const QString &node : nodes) {
        for (const RegistrySender &sender : state.entriesOf(node).senders)
            list.append(sender.connection.displayText);
    }
    return list;
}

} // namespace

class tst_RegistryEntries : public QObject
{
    Q_OBJECT

private slots:
    void sendersAsPeerToPeer();
    void receiversAsPeerToPeer();
    void nodeAddress_data();
    void nodeAddress();
};

void tst_RegistryEntries::sendersAsPeerToPeer()
{
    const auto state = plant();
    // The audio sender is no entry; the two video senders "Cam1" are told apart by their ids.
    QCOMPARE(texts(*state, {"na", "nb", "gone"}),
             (QStringList {"Studio A (10.0.0.2:80-Cam2)", "Studio A (10.0.0.2:80-Cam1 [s3])",
                           "Studio A (10.0.0.2:80-Cam1 [s4])", "Studio B (10.0.0.3:443-Cam9)"}));
    // Index 1 is s3 because the audio sender s2 is left out: the entries of "na" are s1, s3, s4.
    const RegistrySender cam1 = state->entriesOf("na").senders.at(1);
    QCOMPARE(cam1.connection.id, QStringLiteral("s3"));
    QCOMPARE(cam1.connection.address, QStringLiteral("10.0.0.2:80"));
    QCOMPARE(cam1.nodeId, QStringLiteral("na"));
    QCOMPARE(cam1.connection.connectionApi,
             QStringLiteral("http://10.0.0.2:80/x-nmos/connection/v1.1/"));
    // A node reached only over https is spoken to over https.
    QCOMPARE(state->entriesOf("nb").senders.first().connection.address,
             QStringLiteral("https://10.0.0.3:443"));
    QCOMPARE(state->nodeAt("https://10.0.0.3:443"), QStringLiteral("nb"));
    // A device that names only a v1.0 Connection API is controlled there.
    QCOMPARE(state->entriesOf("nb").senders.first().connection.connectionApi,
             QStringLiteral("https://10.0.0.3/x-nmos/connection/v1.0/"));
}

void tst_RegistryEntries::receiversAsPeerToPeer()
{
    // Held by value, because the state behind the temporary pointer is destroyed at the end of
    // this statement.
    const RegistryEntries entries = plant()->entriesOf("na");
    // The audio receiver "Mon1" hides no video receiver.
    QCOMPARE(entries.receivers.size(), 3);
    // No id is appended here: with r1 left out as audio, r2 is the only "Mon1" among the entries.
    QCOMPARE(entries.receivers.first().connection.displayText,
             QStringLiteral("Studio A (10.0.0.2:80-Mon1)"));
    QCOMPARE(entries.receivers.first().connection.id, QStringLiteral("r2"));
    QCOMPARE(entries.receivers.at(1).connection.id, QStringLiteral("r3"));
    // A device whose controls name no usable Connection API is marked, as on a node's lists.
    QCOMPARE(entries.receivers.last().connection.displayText,
             QStringLiteral("Studio A (10.0.0.2:80-Mon4) (not controllable)"));
    // The entry stays in the list, and an empty connectionApi is what tells it apart besides its
    // text.
    QVERIFY(entries.receivers.last().connection.connectionApi.isEmpty());
}

// Each row pairs a node's endpoints with the address expected from them; an empty address means
// that no endpoint is usable.
void tst_RegistryEntries::nodeAddress_data()
{
    QTest::addColumn<QJsonArray>("endpoints");
    QTest::addColumn<QString>("address");
    QTest::newRow("first_http") << QJsonArray {endpoint("a", 81), endpoint("b", 82)} << "a:81";
    // An IPv6 host is put in brackets, as its own colons would otherwise run into the one before
    // the port.
    QTest::newRow("ip6") << QJsonArray {endpoint("2001:db8::5", 80)} << "[2001:db8::5]:80";
    QTest::newRow("http_before_https")
        << QJsonArray {endpoint("a", 443, "https"), endpoint("b", 80)} << "b:80";
    // An https address keeps its scheme, while a plain "host:port" stands for http.
    QTest::newRow("https_only") << QJsonArray {endpoint("a", 443, "https")} << "https://a:443";
    QTest::newRow("error_other_protocol") << QJsonArray {endpoint("a", 80, "ftp")} << "";
    // A port given as the text "80" is not converted to a number; the endpoint is passed over.
    QTest::newRow("error_port_text")
        << QJsonArray {QJsonObject {{"host", "a"}, {"port", "80"}, {"protocol", "http"}}} << "";
    // 70000 is above 65535, the highest TCP port.
    QTest::newRow("error_port_range") << QJsonArray {endpoint("a", 70000)} << "";
    QTest::newRow("error_none") << QJsonArray {} << "";
}

void tst_RegistryEntries::nodeAddress()
{
    QFETCH(QJsonArray, endpoints);
    QFETCH(QString, address);
    // The id and label are fillers; only the endpoints decide the address.
    QCOMPARE(registryNodeEndpoint(node("n", "N", endpoints)).address, address);
}

QTEST_GUILESS_MAIN(tst_RegistryEntries)
#include "tst_registryentries.moc"
