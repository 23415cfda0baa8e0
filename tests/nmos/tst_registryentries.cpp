#include "nmos/registryentries.h"

#include <QJsonArray>
#include <QtTest>

namespace {

QJsonObject node(const QString &id, const QString &label, const QJsonArray &endpoints)
{
    return {{"id", id}, {"label", label}, {"api", QJsonObject {{"endpoints", endpoints}}}};
}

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

QJsonObject resource(const QString &id, const QString &label, const QString &deviceId,
                     const QString &key, const QString &value)
{
    return {{"id", id}, {"label", label}, {"device_id", deviceId}, {key, value}};
}

// Studio A at 10.0.0.2:80 (its http endpoint after an https one) with video, audio and a
// repeated label; Studio B reachable only over https; a device of a node the registry lacks.
RegistryResources plant()
{
    RegistryResources r;
    r.nodes.insert(
        "na",
        node("na", "Studio A", {endpoint("10.0.0.2", 443, "https"), endpoint("10.0.0.2", 80)}));
    r.nodes.insert("nb", node("nb", "Studio B", {endpoint("10.0.0.3", 443, "https")}));
    r.devices.insert("da",
                     device("da", "na",
                            {control("http://10.0.0.2/x-nmos/other/", "urn:x-nmos:control:other"),
                             control("http://10.0.0.2:80/x-nmos/connection/v1.1/")}));
    r.devices.insert("db",
                     device("db", "nb",
                            {control("https://10.0.0.3/x-nmos/connection/v1.0/",
                                     "urn:x-nmos:control:sr-ctrl/v1.0")}));
    r.devices.insert("dx", device("dx", "gone", {}));
    r.flows.insert("fv", {{"id", "fv"}, {"format", "urn:x-nmos:format:video"}});
    r.flows.insert("fa", {{"id", "fa"}, {"format", "urn:x-nmos:format:audio"}});
    r.senders.insert("s1", resource("s1", "Cam2", "da", "flow_id", "fv"));
    r.senders.insert("s2", resource("s2", "Cam1", "da", "flow_id", "fa"));
    r.senders.insert("s3", resource("s3", "Cam1", "da", "flow_id", "fv"));
    r.senders.insert("s4", resource("s4", "Cam1", "da", "flow_id", "fv"));
    r.senders.insert("s5", resource("s5", "Cam9", "db", "flow_id", "fv"));
    r.senders.insert("s6", resource("s6", "Cam8", "dx", "flow_id", "fv"));
    r.receivers.insert("r1", resource("r1", "Mon1", "da", "format", "urn:x-nmos:format:audio"));
    r.receivers.insert("r2", resource("r2", "Mon1", "da", "format", "urn:x-nmos:format:video"));
    r.receivers.insert("r3", resource("r3", "Mon2", "da", "format", "urn:x-nmos:format:video"));
    return r;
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
    const RegistryEntries entries = registryEntries(plant());
    QStringList texts;
    for (const RegistrySender &sender : entries.senders)
        texts.append(sender.connection.displayText);
    // The audio sender takes no label; the second video "Cam1" is hidden by the first.
    QCOMPARE(texts,
             (QStringList {"Studio A (10.0.0.2:80-Cam1)", "Studio A (10.0.0.2:80-Cam2)",
                           "Studio B (10.0.0.3:443-Cam9)"}));
    const RegistrySender &cam1 = entries.senders.first();
    QCOMPARE(cam1.connection.id, QStringLiteral("s3"));
    QCOMPARE(cam1.connection.address, QStringLiteral("10.0.0.2:80"));
    QCOMPARE(cam1.nodeId, QStringLiteral("na"));
    QCOMPARE(cam1.connection.connectionApi,
             QStringLiteral("http://10.0.0.2:80/x-nmos/connection/v1.1/"));
    // A node reached only over https is spoken to over https.
    QCOMPARE(entries.senders.last().connection.address, QStringLiteral("https://10.0.0.3:443"));
    // A device that names only a v1.0 Connection API is controlled there.
    QCOMPARE(entries.senders.last().connection.connectionApi,
             QStringLiteral("https://10.0.0.3/x-nmos/connection/v1.0/"));
}

void tst_RegistryEntries::receiversAsPeerToPeer()
{
    const RegistryEntries entries = registryEntries(plant());
    // The audio receiver "Mon1" uses up the label, as on the peer-to-peer path.
    QCOMPARE(entries.receivers.size(), 1);
    QCOMPARE(entries.receivers.first().connection.displayText,
             QStringLiteral("Studio A (10.0.0.2:80-Mon2)"));
    QCOMPARE(entries.receivers.first().connection.id, QStringLiteral("r3"));
}

void tst_RegistryEntries::nodeAddress_data()
{
    QTest::addColumn<QJsonArray>("endpoints");
    QTest::addColumn<QString>("address");
    QTest::newRow("first_http") << QJsonArray {endpoint("a", 81), endpoint("b", 82)} << "a:81";
    QTest::newRow("ip6") << QJsonArray {endpoint("2001:db8::5", 80)} << "[2001:db8::5]:80";
    QTest::newRow("http_before_https")
        << QJsonArray {endpoint("a", 443, "https"), endpoint("b", 80)} << "b:80";
    QTest::newRow("https_only") << QJsonArray {endpoint("a", 443, "https")} << "https://a:443";
    QTest::newRow("error_other_protocol") << QJsonArray {endpoint("a", 80, "ftp")} << "";
    QTest::newRow("error_port_text")
        << QJsonArray {QJsonObject {{"host", "a"}, {"port", "80"}, {"protocol", "http"}}} << "";
    QTest::newRow("error_port_range") << QJsonArray {endpoint("a", 70000)} << "";
    QTest::newRow("error_none") << QJsonArray {} << "";
}

void tst_RegistryEntries::nodeAddress()
{
    QFETCH(QJsonArray, endpoints);
    QFETCH(QString, address);
    QCOMPARE(registryNodeAddress(node("n", "N", endpoints)), address);
}

QTEST_GUILESS_MAIN(tst_RegistryEntries)
#include "tst_registryentries.moc"
