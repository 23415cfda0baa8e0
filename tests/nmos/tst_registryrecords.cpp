/*
 * Checks which fields RegistryRecords takes from the JSON of senders, receivers, nodes and
 * devices, and when two sender records count as the same. One constant sender text serves two
 * tests: the first reads its fields one by one, and sameRecord() changes a single field per row
 * and compares the result with the unchanged record. Every test parses its own objects, so none
 * depends on another having run.
 */
#include "nmos/registryrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Malformed text yields an empty object and no error, so a typo in a test's JSON shows up as
// failed comparisons further on.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}

// The rows of sameRecord_data() are chosen against these values: changing the label here to "Cam
// 2", for example, would turn its "label" row into a repeat and make it fail.
const char *senderText
    = "{\"id\": \"s1\", \"version\": \"1:0\", \"label\": \"Cam 1\", \"device_id\": \"d1\", "
      "\"flow_id\": \"f1\", \"manifest_href\": \"http://127.0.0.1:1/sdp\", \"tags\": "
      "{\"urn:x-nmos:tag:grouphint/v1.0\": [\"Cam:Video 1\"]}, \"subscription\": {\"receiver_id\": "
      "\"r9\", \"active\": true}}";

} // namespace

class tst_RegistryRecords : public QObject
{
    Q_OBJECT

private slots:
    void senderKeepsWhatIsRead();
    void receiverKeepsWhatIsRead();
    void nodeAndDevice();
    void sameRecord_data();
    void sameRecord();
};

void tst_RegistryRecords::senderKeepsWhatIsRead()
{
    const RegistrySenderRecord record = RegistryRecords::sender(json(senderText));
    // The version is seconds and nanoseconds joined by a colon, held as one count of nanoseconds:
    // "1:0" gives 1 x 1,000,000,000 + 0.
    QCOMPARE(record.version, RegistryVersion(1'000'000'000));
    QCOMPARE(record.flowId, QStringLiteral("f1"));
    const EndpointResource &sender = record.endpoint;
    QCOMPARE(sender.id, QStringLiteral("s1"));
    QCOMPARE(sender.label, QStringLiteral("Cam 1"));
    QCOMPARE(sender.deviceId, QStringLiteral("d1"));
    QCOMPARE(sender.manifestHref, QStringLiteral("http://127.0.0.1:1/sdp"));
    // The group hint "Cam:Video 1" is split at its colon into the group name and the role.
    QCOMPARE(sender.groupName, QStringLiteral("Cam"));
    QCOMPARE(sender.groupRole, QStringLiteral("Video 1"));
    QVERIFY(sender.active);
    // For a sender the subscribed id comes from "receiver_id"; for a receiver it comes from
    // "sender_id".
    QCOMPARE(sender.subscribedId, QStringLiteral("r9"));
    // Its essence is its flow's, which the record does not know.
    QCOMPARE(sender.essence, NmosFormat::Essence::Other);
}

void tst_RegistryRecords::receiverKeepsWhatIsRead()
{
    const RegistryReceiverRecord record = RegistryRecords::receiver(
        json("{\"id\": \"r1\", \"version\": \"2:5\", \"label\": \"Mon\", \"device_id\": \"d2\", "
             "\"format\": \"urn:x-nmos:format:audio\", \"subscription\": {\"sender_id\": null, "
             "\"active\": false}}"));
    // "2:5" gives 2 x 1,000,000,000 + 5 nanoseconds.
    QCOMPARE(record.version, RegistryVersion(2'000'000'005));
    QCOMPARE(record.endpoint.id, QStringLiteral("r1"));
    QCOMPARE(record.endpoint.deviceId, QStringLiteral("d2"));
    // A receiver states its format itself, so its essence is known without any flow.
    QCOMPARE(record.endpoint.essence, NmosFormat::Essence::Audio);
    QVERIFY(!record.endpoint.active);
    // A JSON null for the peer reads as an empty id.
    QVERIFY(record.endpoint.subscribedId.isEmpty());
}

void tst_RegistryRecords::nodeAndDevice()
{
    const RegistryNodeRecord node
        = RegistryRecords::node(json("{\"id\": \"n1\", \"version\": \"1:0\", \"hostname\": "
                                     "\"cam-a\", \"api\": {\"endpoints\": [ {\"host\": "
                                     "\"127.0.0.1\", \"port\": 8080, \"protocol\": \"http\"}]}}"),
                                QStringLiteral("n1"));
    // The resource has no label, so the name falls back to its hostname.
    QCOMPARE(node.name, QStringLiteral("cam-a"));
    QCOMPARE(node.endpoint.address, QStringLiteral("127.0.0.1:8080"));
    QCOMPARE(node.endpoint.shown, QStringLiteral("127.0.0.1:8080"));

    const RegistryDeviceRecord device = RegistryRecords::device(
        json("{\"id\": \"d1\", \"version\": \"1:0\", \"node_id\": \"n1\", \"controls\": [ "
             "{\"type\": \"urn:x-nmos:control:sr-ctrl/v1.1\", \"href\": "
             "\"http://127.0.0.1:8081/x-nmos/connection/v1.1/\"}]}"));
    QCOMPARE(device.nodeId, QStringLiteral("n1"));
    // The device's own controls supplied the address, which is kept as it was written.
    QCOMPARE(device.control.kind, ConnectionControl::Kind::Named);
    QCOMPARE(device.control.href.toString(),
             QStringLiteral("http://127.0.0.1:8081/x-nmos/connection/v1.1/"));
}

void tst_RegistryRecords::sameRecord_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("same");

    // An empty field name leaves the resource as it is, so two separate parses of one text must
    // compare as the same.
    QTest::newRow("repeated") << QString() << QJsonValue() << true;
    QTest::newRow("unread_field") << "description" << QJsonValue("other") << true;
    // One nanosecond later is already another version.
    QTest::newRow("version") << "version" << QJsonValue("1:1") << false;
    // Versions are compared as numbers, not as text: nine zeros are still 0 nanoseconds.
    QTest::newRow("version_same_time") << "version" << QJsonValue("1:000000000") << true;
    QTest::newRow("version_not_tai") << "version" << QJsonValue("1.0") << false;
    // A default QJsonValue is null, so the key stays in the object with a null value.
    QTest::newRow("version_missing") << "version" << QJsonValue() << false;
    QTest::newRow("label") << "label" << QJsonValue("Cam 2") << false;
    QTest::newRow("flow") << "flow_id" << QJsonValue("f2") << false;
    // The receiver stays "r9"; only the active flag flips.
    QTest::newRow("subscription") << "subscription"
                                  << QJsonValue(
                                         QJsonObject {{"receiver_id", "r9"}, {"active", false}})
                                  << false;
    // The group "Cam" stays and only the role changes, which is enough to make another record.
    QTest::newRow("group_hint") << "tags"
                                << QJsonValue(QJsonObject {{"urn:x-nmos:tag:grouphint/v1.0",
                                                            QJsonArray {"Cam:Video 2"}}})
                                << false;
}

// A sync grain repeats a resource: only a change of what is read makes another record.
void tst_RegistryRecords::sameRecord()
{
    QFETCH(QString, field);
    QFETCH(QJsonValue, value);
    QFETCH(bool, same);
    // Parsed anew for each row, so a change made for one row never reaches the next.
    QJsonObject changed = json(senderText);
    if (!field.isEmpty())
        changed.insert(field, value);
    QCOMPARE(RegistryRecords::same(RegistryRecords::sender(json(senderText)),
                                   RegistryRecords::sender(changed)),
             same);
}

// No application object is created, as these tests only parse and compare values and need no event
// loop.
QTEST_APPLESS_MAIN(tst_RegistryRecords)
#include "tst_registryrecords.moc"
