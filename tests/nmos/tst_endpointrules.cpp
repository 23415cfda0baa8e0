/*
 * Checks that the rules for listing video endpoints and for pairing them with audio and data give
 * the same result whichever way a node's resources were read. Fixture JSON goes down two paths:
 * straight into NodeEntries and EndpointResources::fromNodeLists, or page by page through
 * readResourcePage into a RegistryState that is then asked for one node by id. The plant tests
 * compare both paths with each other or with one set of expected values. The table tests skip the
 * reading and hand made-up EndpointResource lists to EndpointRules, and the last test covers how a
 * sender gets its device and group.
 */
#include "nmos/endpointrules.h"

#include "nmos/nodeentries.h"
#include "nmos/registrystate.h"
#include "nmos/resourcepage.h"

#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <memory>

namespace {

// The registry path is never given this address: the fixtures' node has to lead to the same one,
// or the two listings differ.
const QString address = QStringLiteral("10.0.0.2:80");
const QString nodeId = QStringLiteral("0d000000-0000-4000-8000-000000000001");

// Both paths read the same bytes through this function, so a difference between them comes from
// the reading or the rules and not from the data.
QByteArray plantFile(const QString &list)
{
    // The macro has to expand to a string literal, since it is joined to the next one at compile
    // time. The path is then independent of the directory the test is run from.
    QFile file(QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/fixtures/plant/%1.json").arg(list));
    // qFatal ends the whole run, so a missing fixture cannot pass for an empty list.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no plant fixture %s", qPrintable(list));
    return file.readAll();
}

QJsonArray plantList(const QString &list)
{
    // A fixture that is not JSON yields an empty array here and no message; it shows up as entries
    // missing from the comparison.
    return QJsonDocument::fromJson(plantFile(list)).array();
}

// Pads the number in decimal to twelve digits: id("5e000000", 11) ends in -000000000011. The last
// eight characters therefore differ between numbers, which the bracketed endings in the expected
// labels rely on.
QString id(const char *prefix, int number)
{
    return QStringLiteral("%1-0000-4000-8000-%2").arg(prefix).arg(number, 12, 10, QLatin1Char('0'));
}

// The plant as the registry path keeps it: each list read as a Query API page is, cut to
// the fields the application keeps.
std::unique_ptr<RegistryState> registryPlant()
{
    // The caller owns the state; each call builds a new one, so no test sees what another has
    // applied.
    auto state = std::make_unique<RegistryState>();
    const QList<QPair<QueryResourceType, QString>> lists {
        {QueryResourceType::Nodes, "nodes"},
        {QueryResourceType::Devices, "devices"},
        {QueryResourceType::Flows, "flows"},
        {QueryResourceType::Senders, "senders"},
        {QueryResourceType::Receivers, "receivers"}};
    // Each type goes in as a listing of its own, and the one state gathers the five.
    for (const auto &list : lists) {
        QueryListing listing;
        listing.type = list.first;
        listing.resources = readResourcePage(plantFile(list.second), list.first).resources;
        listing.complete = true;
        state->apply(listing);
    }
    return state;
}

// The nodes list is not used here, as a node's own address and label are passed in by the test.
// The four arguments share one type, so the compiler would not notice two of them swapped.
NodeResources nodePlant()
{
    return EndpointResources::fromNodeLists(plantList("devices"), plantList("senders"),
                                            plantList("flows"), plantList("receivers"));
}

// What an entry is, whatever path made it; the Connection API is only the registry's to name.
QStringList described(const QList<SenderConnection> &senders,
                      const QList<ReceiverConnection> &receivers)
{
    // Senders come first, then receivers, in the order given, so comparing the lines also compares
    // the order. A receiver has no manifest and gives three parts where a sender gives four.
    QStringList lines;
    for (const SenderConnection &sender : senders)
        lines.append(sender.id + ' ' + sender.displayText + ' ' + sender.manifestHref + ' '
                     + sender.address);
    for (const ReceiverConnection &receiver : receivers)
        lines.append(receiver.id + ' ' + receiver.displayText + ' ' + receiver.address);
    return lines;
}

// Without the last three arguments the resource belongs to no group, which leaves its device and
// label for the rules to go by.
EndpointResource endpoint(const QString &id, const QString &label, const QString &device,
                          NmosFormat::Essence essence, const QString &group = {},
                          const QString &role = {}, bool groupOfNode = false)
{
    EndpointResource resource;
    resource.id = id;
    resource.label = label;
    resource.deviceId = device;
    resource.essence = essence;
    resource.groupName = group;
    resource.groupRole = role;
    resource.groupOfNode = groupOfNode;
    return resource;
}

using NmosFormat::Essence;

} // namespace

using Endpoints = QVector<EndpointResource>;
// The data columns carry this type through Qt's metatype system. The macro specializes a Qt
// template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Endpoints)

// The endpoint rules: one plant read as a node lists it and as a registry does gives the same
// entries and siblings, and the rules' cases one by one.
class tst_EndpointRules : public QObject
{
    Q_OBJECT

private slots:
    void plantListedAlikeByBothPaths();
    // Qt Test runs a slot ending in _data first, then the slot it is named after once for each
    // row.
    void plantSiblingsAlikeByBothPaths_data();
    void plantSiblingsAlikeByBothPaths();
    void videoEntries_data();
    void videoEntries();
    void siblings_data();
    void siblings();
    void deprecatedDeviceListsOnlyWhereNoDeviceId();
};

void tst_EndpointRules::plantListedAlikeByBothPaths()
{
    // Senders are passed with the flows because the format stands on the flow, while receivers
    // carry their own.
    const QStringList node = described(
        NodeEntries::videoSenders(plantList("flows"), plantList("senders"), address, "Studio A",
                                  address),
        NodeEntries::videoReceivers(plantList("receivers"), address, "Studio A", address));
    // The state is a temporary and is gone after this statement, so the entries have to hold their
    // own data.
    const RegistryEntries registry = registryPlant()->entriesOf(nodeId);
    QList<SenderConnection> senders;
    for (const RegistrySender &sender : registry.senders)
        senders.append(sender.connection);
    QList<ReceiverConnection> receivers;
    for (const RegistryReceiver &receiver : registry.receivers)
        receivers.append(receiver.connection);
    // The paths are compared first and a failure ends the test here. If this passes and the next
    // comparison fails, both paths moved away from the expected lines together.
    QCOMPARE(described(senders, receivers), node);

    // The expected manifest lies at port 8081, where the Connection API is, and not at the node's
    // own port 80.
    const auto manifest = [](const QString &sender) {
        return QStringLiteral("http://10.0.0.2:8081/x-nmos/connection/v1.1/single/senders/%1/"
                              "transportfile")
            .arg(sender);
    };
    const QString at = ' ' + address;
    // This sender has no label, so its whole id appears twice in the expected line: as the id and
    // again within the text.
    const QString tx = id("5e000000", 7);
    // Both video senders "Cam1" and both video receivers "Mon2" are listed, told apart; the
    // unlabelled ones by their ids; the audio receiver "Mon1" hides no video receiver.
    QCOMPARE(
        node,
        (QStringList {
            id("5e000000", 1) + " Studio A (10.0.0.2:80-Cam1 [00000001]) "
                + manifest(id("5e000000", 1)) + at,
            id("5e000000", 5) + " Studio A (10.0.0.2:80-Cam1 [00000005]) "
                + manifest(id("5e000000", 5)) + at,
            tx + " Studio A (10.0.0.2:80-" + tx + ") " + manifest(tx) + at,
            id("5e000000", 8) + " Studio A (10.0.0.2:80-Iso A) " + manifest(id("5e000000", 8)) + at,
            id("5e000000", 9) + " Studio A (10.0.0.2:80-Iso B) " + manifest(id("5e000000", 9)) + at,
            id("ec000000", 2) + " Studio A (10.0.0.2:80-Mon1)" + at,
            id("ec000000", 3) + " Studio A (10.0.0.2:80-Mon2 [00000003])" + at,
            id("ec000000", 4) + " Studio A (10.0.0.2:80-Mon2 [00000004])" + at,
            id("ec000000", 5) + " Studio A (10.0.0.2:80-" + id("ec000000", 5) + ")" + at}));
    // described() leaves this field out, so it is checked apart; the manifest addresses above
    // start with the same base.
    QCOMPARE(registry.senders.first().connection.connectionApi,
             QStringLiteral("http://10.0.0.2:8081/x-nmos/connection/v1.1/"));
}

void tst_EndpointRules::plantSiblingsAlikeByBothPaths_data()
{
    QTest::addColumn<bool>("senders");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("data");

    // The devices' deprecated lists are empty: the resources' device_id tells.
    QTest::newRow("device_first_audio_by_label")
        << true << id("5e000000", 1) << id("5e000000", 3) << id("5e000000", 4);
    // Sender 5 has the label of sender 1 but gets audio 6 instead of 3, so the label does not
    // decide. No data sender goes with it, which is an empty id.
    QTest::newRow("same_label_other_device")
        << true << id("5e000000", 5) << id("5e000000", 6) << QString();
    QTest::newRow("unlabelled") << true << id("5e000000", 7) << id("5e000000", 6) << QString();
    // The pairs cross: 8 goes with 11 and the next row's 9 with 10. Taking the first audio sender
    // by number would give 10 to both.
    QTest::newRow("group_a") << true << id("5e000000", 8) << id("5e000000", 11) << QString();
    QTest::newRow("group_b") << true << id("5e000000", 9) << id("5e000000", 10) << QString();
    QTest::newRow("receiver_device")
        << false << id("ec000000", 2) << id("ec000000", 1) << id("ec000000", 6);
    QTest::newRow("receiver_unlabelled")
        << false << id("ec000000", 5) << id("ec000000", 1) << id("ec000000", 6);
    // An id that is not in the list gives two empty siblings and no failure of another kind.
    QTest::newRow("error_unknown_id") << true << id("5e000000", 99) << QString() << QString();
}

void tst_EndpointRules::plantSiblingsAlikeByBothPaths()
{
    QFETCH(bool, senders);
    QFETCH(QString, chosen);
    QFETCH(QString, audio);
    QFETCH(QString, data);

    const NodeResources node = nodePlant();
    const NodeResources registry = registryPlant()->resourcesOf(nodeId);
    // The node path is checked first. A failure names the row but not the path, so the first thing
    // to find out is which of the two differs.
    for (const NodeResources *path : {&node, &registry}) {
        const EndpointRules::Siblings siblings
            = EndpointRules::siblingsOf(senders ? path->senders : path->receivers, chosen);
        QCOMPARE(siblings.audioId, audio);
        QCOMPARE(siblings.dataId, data);
    }
}

void tst_EndpointRules::videoEntries_data()
{
    QTest::addColumn<Endpoints>("endpoints");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("empty_label_listed_by_id")
        << Endpoints {endpoint("a-1", "", "d", Essence::Video)} << QStringList {"a-1"};
    // Three resources share the label, but only one is video, so it counts as unique and gets no
    // bracketed ending.
    QTest::newRow("other_formats_take_no_label")
        << Endpoints {endpoint("a-1", "Cam", "d", Essence::Audio),
                      endpoint("a-2", "Cam", "d", Essence::Video),
                      endpoint("a-3", "Cam", "d", Essence::Other)}
        << QStringList {"Cam"};
    // The repeated label gets the last eight characters of the id, x-00000001 giving 00000001,
    // even though the devices differ. "Other" is unique and stays bare.
    QTest::newRow("same_label_by_ids_end")
        << Endpoints {endpoint("x-00000001", "Cam", "d", Essence::Video),
                      endpoint("x-00000002", "Cam", "e", Essence::Video),
                      endpoint("x-00000003", "Other", "e", Essence::Video)}
        << QStringList {"Cam [00000001]", "Cam [00000002]", "Other"};
    // Both ids end in 00000001, so the short ending would not tell them apart and the whole id is
    // shown instead.
    QTest::newRow("same_ids_end_whole_ids")
        << Endpoints {endpoint("a-00000001", "Cam", "d", Essence::Video),
                      endpoint("b-00000001", "Cam", "d", Essence::Video)}
        << QStringList {"Cam [a-00000001]", "Cam [b-00000001]"};
}

void tst_EndpointRules::videoEntries()
{
    QFETCH(Endpoints, endpoints);
    QFETCH(QStringList, labels);
    // The labels are gathered in the order returned, so a change of order fails as well.
    QStringList listed;
    for (const EndpointRules::Entry &entry : EndpointRules::videoEntries(endpoints))
        listed.append(entry.label);
    QCOMPARE(listed, labels);
}

void tst_EndpointRules::siblings_data()
{
    QTest::addColumn<Endpoints>("endpoints");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("audio");
    QTest::addColumn<QString>("data");

    // Audio 2 comes earlier in the list but is on device "e"; the one on the chosen device "d"
    // wins.
    QTest::newRow("by_device") << Endpoints {endpoint("1", "V", "d", Essence::Video),
                                             endpoint("2", "A", "e", Essence::Audio),
                                             endpoint("3", "A", "d", Essence::Audio),
                                             endpoint("4", "D", "d", Essence::Data)}
                               << "1"
                               << "3"
                               << "4";
    // By label "A" would come before "B", yet 3 wins because its role "Audio 1" sorts before
    // "Audio 2". Resource 4 is on the same device but outside the group and is passed over.
    QTest::newRow("group_role_before_label")
        << Endpoints {endpoint("1", "V", "d", Essence::Video, "G", "Video"),
                      endpoint("2", "A", "d", Essence::Audio, "G", "Audio 2"),
                      endpoint("3", "B", "d", Essence::Audio, "G", "Audio 1"),
                      endpoint("4", "C", "d", Essence::Audio)}
        << "1"
        << "3"
        << "";
    // The group name matches, but without groupOfNode it counts within one device, so audio on "e"
    // is no sibling.
    QTest::newRow("device_group_stays_on_its_device")
        << Endpoints {endpoint("1", "V", "d", Essence::Video, "G", "Video"),
                      endpoint("2", "A", "e", Essence::Audio, "G", "Audio")}
        << "1"
        << ""
        << "";
    // With groupOfNode set, the group member on another device wins over ungrouped audio on the
    // same device.
    QTest::newRow("node_group_spans_devices")
        << Endpoints {endpoint("1", "V", "d", Essence::Video, "G", "Video", true),
                      endpoint("2", "A", "e", Essence::Audio, "G", "Audio", true),
                      endpoint("3", "A", "d", Essence::Audio)}
        << "1"
        << "2"
        << "";
    // Two empty device ids are equal as text but must not match, or resources with no known device
    // would be paired with one another.
    QTest::newRow("no_device_no_siblings") << Endpoints {endpoint("1", "V", "", Essence::Video),
                                                         endpoint("2", "A", "", Essence::Audio)}
                                           << "1"
                                           << ""
                                           << "";
}

void tst_EndpointRules::siblings()
{
    QFETCH(Endpoints, endpoints);
    QFETCH(QString, chosen);
    QFETCH(QString, audio);
    QFETCH(QString, data);
    const EndpointRules::Siblings siblings = EndpointRules::siblingsOf(endpoints, chosen);
    QCOMPARE(siblings.audioId, audio);
    QCOMPARE(siblings.dataId, data);
}

// A node's group hints as tags, and a resource that names no device found in its device's
// deprecated list; one that names its device is not moved by another device's list.
void tst_EndpointRules::deprecatedDeviceListsOnlyWhereNoDeviceId()
{
    // d1 lists s2 although s2 itself names d2; this is the conflict the test is about.
    const QJsonArray devices = QJsonDocument::fromJson(R"([
        {"id": "d1", "senders": ["s1", "s2", "s3"]},
        {"id": "d2", "senders": ["s4"]}])")
                                   .array();
    // The hint has the form name, role and scope parted by colons; "Cam:Audio 1:node" gives group
    // "Cam", role "Audio 1" and a group that spans the node.
    const QJsonArray senders = QJsonDocument::fromJson(R"([
        {"id": "s1", "flow_id": "fv"},
        {"id": "s2", "flow_id": "fa", "device_id": "d2"},
        {"id": "s3", "flow_id": "fd"},
        {"id": "s4", "flow_id": "fa",
         "tags": {"urn:x-nmos:tag:grouphint/v1.0": ["Cam:Audio 1:node"]}}])")
                                   .array();
    const QJsonArray flows = QJsonDocument::fromJson(R"([
        {"id": "fv", "format": "urn:x-nmos:format:video"},
        {"id": "fa", "format": "urn:x-nmos:format:audio"},
        {"id": "fd", "format": "urn:x-nmos:format:data"}])")
                                 .array();
    const NodeResources node = EndpointResources::fromNodeLists(devices, senders, flows, {});
    QCOMPARE(node.senders.at(0).deviceId, QStringLiteral("d1"));
    QCOMPARE(node.senders.at(1).deviceId, QStringLiteral("d2"));
    QCOMPARE(node.senders.at(3).deviceId, QStringLiteral("d2"));
    QCOMPARE(node.senders.at(3).groupName, QStringLiteral("Cam"));
    QCOMPARE(node.senders.at(3).groupRole, QStringLiteral("Audio 1"));
    QVERIFY(node.senders.at(3).groupOfNode);
    // On d1 are s1 and s3, whose flow is data. Both audio senders, s2 and s4, ended up on d2, so
    // there is no audio sibling. This also proves the device of s3, which is not compared above.
    const EndpointRules::Siblings siblings = EndpointRules::siblingsOf(node.senders, "s1");
    QCOMPARE(siblings.audioId, QString());
    QCOMPARE(siblings.dataId, QStringLiteral("s3"));
}

// No GUI application is created, so the test runs without a display. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_EndpointRules)
#include "tst_endpointrules.moc"
