/*
 * Tests the client's blocking look-ups of senders, receivers and their audio and data siblings,
 * against a fake node or a registry that already lists the node. Most tests take a row naming a
 * variant of a fixture, serve it, run one look-up and compare the fields written; the find tests
 * also compare the exact requests in their order, which shows what a look-up reads and where it
 * stops. The node's version is learnt beforehand where requests are counted, since the client
 * would otherwise ask for it first. The last test checks that lists fetched ahead give the same
 * answers without further requests.
 */
#include "nmos/nmosclient.h"

#include "nmos/nodeapiversion.h"
#include "nmos/registrystate.h"

#include "support/fakenode.h"
#include "support/nodefixture.h"

#include <QtTest>

#include <memory>

namespace {

const QByteArray flowsPath = "/x-nmos/node/v1.3/flows/";
const QByteArray sendersPath = "/x-nmos/node/v1.3/senders/";
const QByteArray receiversPath = "/x-nmos/node/v1.3/receivers/";
const QByteArray devicesPath = "/x-nmos/node/v1.3/devices/";

// The fixture's flows with the one labelled `moved` put right after the one labelled `after`.
QJsonArray flowsWithMoved(const NodeFixture &node, const QString &moved, const QString &after)
{
    QJsonArray flows = node.list(QStringLiteral("flows"));
    // Both labels have to be in the fixture. Without the first, a null value would be inserted;
    // without the second, the flow taken out would be lost.
    QJsonValue flow;
    for (int i = 0; i < flows.size(); ++i) {
        if (flows.at(i).toObject().value("label").toString() == moved) {
            // takeAt also removes the flow, so the second search runs over the shortened array and
            // i + 1 is the place right behind the match.
            flow = flows.takeAt(i);
            break;
        }
    }
    for (int i = 0; i < flows.size(); ++i) {
        if (flows.at(i).toObject().value("label").toString() == after) {
            flows.insert(i + 1, flow);
            break;
        }
    }
    return flows;
}

// Works on its own copy of the array, so the caller's resources keep their device ids. Each object
// is copied, changed and assigned back through the reference.
QJsonArray withoutDeviceIds(QJsonArray resources)
{
    for (QJsonValueRef resource : resources) {
        QJsonObject object = resource.toObject();
        object.remove("device_id");
        resource = object;
    }
    return resources;
}

// Variants of a fixture node, named in the tables below.
void serveVariant(FakeNode &fake, NodeFixture node, const QString &variant)
{
    // A variant changes either the fixture before it is served or single answers afterwards; one
    // can do both. The fixture is a copy, so the caller's node still gives the ids and labels of
    // the full one. A name that matches nothing, such as the empty one, serves the fixture as it
    // is.
    if (variant == QLatin1String("video_only"))
        node.dropFormats({audioFormat, dataFormat});
    else if (variant == QLatin1String("flows_audio_data_audio"))
        node.setList("flows", flowsWithMoved(node, "Camera 1 audio 3-4", "Camera 1 timecode"));
    else if (variant.startsWith(QLatin1String("no_device_ids"))) {
        // Reached by both variants whose names start this way. "no_device_ids_no_devices" loses
        // the ids here and has its device list emptied after serve(), which leaves nothing that
        // ties a sender to a device.
        for (const QString list : {"senders", "receivers"})
            node.setList(list, withoutDeviceIds(node.list(list)));
    }
    // The answers below have to come after this call, or the fixture's lists would replace them.
    node.serve(fake);
    if (variant == QLatin1String("no_flows"))
        fake.respondJson("GET", flowsPath, "[]");
    else if (variant == QLatin1String("no_senders"))
        fake.respondJson("GET", sendersPath, "[]");
    else if (variant == QLatin1String("senders_404"))
        fake.respondJson("GET", sendersPath, "{}", 404);
    else if (variant == QLatin1String("no_receivers"))
        fake.respondJson("GET", receiversPath, "[]");
    else if (variant == QLatin1String("no_devices")
             || variant == QLatin1String("no_device_ids_no_devices"))
        fake.respondJson("GET", devicesPath, "[]");
}

// An empty label means no id. The tables use this both for having no preferred sender and for
// expecting no match.
QString idOf(const NodeFixture &node, const QString &list, const QString &label)
{
    return label.isEmpty() ? QString() : node.id(list, label);
}

// The fake is spoken to in the fallback version: no request asks it for its versions.
void speakFallback(const FakeNode &fake)
{
    // The version is learnt per address, so each new fake node needs this before its first
    // look-up.
    NodeApiVersion::learn(fake.address(), NodeApiVersion::fallback());
}

// Keeps the order of the paths, as the tests compare requests in the order in which they were
// made.
QList<QByteArray> gets(std::initializer_list<QByteArray> paths)
{
    QList<QByteArray> lines;
    for (const QByteArray &path : paths)
        lines.append("GET " + path);
    return lines;
}

QueryListing listing(QueryResourceType type, const QVector<QJsonObject> &resources)
{
    QueryListing list;
    list.type = type;
    list.resources = resources;
    list.complete = true;
    return list;
}

// A registry's node at 127.0.0.1 and this port: a camera whose video sender names no manifest, and
// a monitor, both controlled at their devices' Connection API.
std::shared_ptr<RegistryState> registryNodeAt(quint16 port)
{
    auto state = std::make_shared<RegistryState>();
    // The endpoint is what ties the registry's node to the fake one: look-ups use host and port,
    // and these have to equal the fake's address.
    const QJsonObject endpoint {{"host", "127.0.0.1"}, {"port", port}, {"protocol", "http"}};
    state->apply(listing(QueryResourceType::Nodes,
                         {{{"id", "n"},
                           {"label", "Cam"},
                           {"api", QJsonObject {{"endpoints", QJsonArray {endpoint}}}}}}));
    // The control lies on another host than the node, so a result shows whether the device's href
    // was used or the node's own address.
    const QJsonArray controls {QJsonObject {{"href", "http://10.0.0.7/x-nmos/connection/v1.1"},
                                            {"type", "urn:x-nmos:control:sr-ctrl/v1.1"}}};
    // The device links the rest: it names node "n", and the senders and receivers below name
    // device "d".
    state->apply(listing(QueryResourceType::Devices,
                         {{{"id", "d"}, {"node_id", "n"}, {"controls", controls}}}));
    // Senders carry no format of their own. s1 is a video sender because it names fv, and s2 an
    // audio sender because it names fa.
    state->apply(listing(QueryResourceType::Flows,
                         {{{"id", "fv"}, {"format", "urn:x-nmos:format:video"}},
                          {{"id", "fa"}, {"format", "urn:x-nmos:format:audio"}}}));
    state->apply(listing(QueryResourceType::Senders,
                         {{{"id", "s1"}, {"label", "Cam"}, {"device_id", "d"}, {"flow_id", "fv"}},
                          {{"id", "s2"},
                           {"label", "Cam Audio"},
                           {"device_id", "d"},
                           {"flow_id", "fa"},
                           {"manifest_href", "http://10.0.0.7/s2.sdp"}}}));
    // A receiver states its format itself and needs no flow.
    state->apply(listing(QueryResourceType::Receivers,
                         {{{"id", "r1"},
                           {"label", "Mon"},
                           {"device_id", "d"},
                           {"format", "urn:x-nmos:format:video"}}}));
    return state;
}

} // namespace

class tst_NodeQueries : public QObject
{
    Q_OBJECT

private slots:
    void findSender_data();
    void findSender();
    void findReceiver_data();
    void findReceiver();
    void findKeepsFieldsWithoutMatch();
    void registryAnswersForTheNodesItLists();
    void findTakesTheDevicesControl_data();
    void findTakesTheDevicesControl();

    void findSenderSiblings_data();
    void findSenderSiblings();
    void findReceiverSiblings_data();
    void findReceiverSiblings();
    void prefetchedListsAnswerTheLookUps_data();
    void prefetchedListsAnswerTheLookUps();
};

// Each row fixes what is found and which lists are read for it. The requests show where a look-up
// ends: flows only when the kind has no flow, no devices when no usable sender comes out.
void tst_NodeQueries::findSender_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("preferredLabel"); // empty: no preferred id
    QTest::addColumn<bool>("expectedFound");
    QTest::addColumn<QString>("expectedLabel"); // empty: out.id empty
    QTest::addColumn<QList<QByteArray>>("expectedRequests");

    // A sender found is followed by its device's controls.
    const auto flowsThenSenders = gets({flowsPath, sendersPath, devicesPath});
    // With a preferred id the format is not looked at, so the flows are not read.
    const auto sendersOnly = gets({sendersPath});
    const auto sendersThenDevices = gets({sendersPath, devicesPath});
    // The first of the format by id, whatever the order of /flows/ (Camera 2's flow first).
    QTest::newRow("video_first_by_id")
        << "" << int(NmosClient::Video) << "" << true << "Cam1" << flowsThenSenders;
    QTest::newRow("audio_first_audio_flow")
        << "" << int(NmosClient::Audio) << "" << true << "Cam1 Audio 1-2" << flowsThenSenders;
    QTest::newRow("data_first_data_flow")
        << "" << int(NmosClient::Data) << "" << true << "Cam1 Timecode" << flowsThenSenders;
    // 7 is none of the three kinds used here and is treated as video, with the same requests.
    QTest::newRow("unknown_kind_is_video") << "" << 7 << "" << true << "Cam1" << flowsThenSenders;
    QTest::newRow("preferred") << "" << int(NmosClient::Video) << "Cam1" << true << "Cam1"
                               << sendersThenDevices;
    // A preferred sender wins over the kind asked for: an audio sender is returned to a look-up
    // for video.
    QTest::newRow("preferred_overrides_format") << "" << int(NmosClient::Video) << "Cam1 Audio 3-4"
                                                << true << "Cam1 Audio 3-4" << sendersThenDevices;
    // The sender is there and its id and label are written, but without a manifest the look-up
    // fails and its device's controls are not asked for.
    QTest::newRow("error_preferred_without_manifest")
        << "" << int(NmosClient::Video) << "Cam2 Clean" << false << "Cam2 Clean" << sendersOnly;
    // The unrouted sender has a null flow_id; it must not stand in for a missing data flow.
    QTest::newRow("error_no_flow_of_kind")
        << "video_only" << int(NmosClient::Data) << "" << false << "" << gets({flowsPath});
    QTest::newRow("error_no_flows")
        << "no_flows" << int(NmosClient::Video) << "" << false << "" << gets({flowsPath});
    // The preferred sender is not in the empty list, so even the id stays empty, unlike in the row
    // without a manifest.
    QTest::newRow("error_no_senders")
        << "no_senders" << int(NmosClient::Video) << "Cam1" << false << "" << sendersOnly;
    // The flows were read first, so the failure shows only at the second request, and no third one
    // follows.
    QTest::newRow("error_senders_404") << "senders_404" << int(NmosClient::Video) << "" << false
                                       << "" << gets({flowsPath, sendersPath});
}

void tst_NodeQueries::findSender()
{
    QFETCH(QString, variant);
    QFETCH(int, kind);
    QFETCH(QString, preferredLabel);
    QFETCH(bool, expectedFound);
    QFETCH(QString, expectedLabel);
    QFETCH(QList<QByteArray>, expectedRequests);

    FakeNode fake;
    speakFallback(fake);
    const NodeFixture node("transmitter-node");
    serveVariant(fake, node, variant);
    NmosClient client;
    NmosClient::SenderInfo out;
    // For a row without a preferred label, idOf passes an empty id and the look-up chooses by
    // kind.
    QCOMPARE(client.findSender(fake.address(), kind, out, idOf(node, "senders", preferredLabel)),
             expectedFound);
    // Checked for failed look-ups too, since a sender without a manifest still leaves its id.
    QCOMPARE(out.id, idOf(node, "senders", expectedLabel));
    if (!expectedLabel.isEmpty()) {
        QCOMPARE(out.label, expectedLabel);
        QCOMPARE(out.address, fake.address());
        // A failed look-up must leave no manifest, even where the sender itself was found.
        QCOMPARE(out.manifestHref, expectedFound ? fake.url(manifestPath(out.id)) : QString());
    }
    // Compares order as well as number: one request too many or a changed order fails the row.
    QCOMPARE(fake.requestLines(), expectedRequests);
}

// Unlike a sender, a receiver is found in a single list, as it carries its own format; the
// requests therefore follow from the outcome and need no column.
void tst_NodeQueries::findReceiver_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("preferredLabel");
    QTest::addColumn<QString>("expectedLabel"); // empty: not found

    QTest::newRow("video_first") << "" << int(NmosClient::Video) << ""
                                 << "Mon1";
    QTest::newRow("audio_first") << "" << int(NmosClient::Audio) << ""
                                 << "Mon2";
    QTest::newRow("data_first") << "" << int(NmosClient::Data) << ""
                                << "Mon Timecode";
    // As for senders, a kind that is not known counts as video.
    QTest::newRow("unknown_kind_is_video") << "" << -1 << ""
                                           << "Mon1";
    QTest::newRow("preferred") << "" << int(NmosClient::Video) << "Mon3"
                               << "Mon3";
    // The first receiver labelled Mon2 is the audio one: a preferred id never overrides the
    // format.
    QTest::newRow("error_preferred_of_other_format") << "" << int(NmosClient::Video) << "Mon2"
                                                     << "";
    QTest::newRow("error_preferred_video_for_audio") << "" << int(NmosClient::Audio) << "Mon1"
                                                     << "";
    // The variant has no audio receivers left, so the list is read but nothing in it fits.
    QTest::newRow("error_no_receiver_of_kind") << "video_only" << int(NmosClient::Audio) << ""
                                               << "";
    QTest::newRow("error_no_receivers") << "no_receivers" << int(NmosClient::Video) << ""
                                        << "";
}

void tst_NodeQueries::findReceiver()
{
    QFETCH(QString, variant);
    QFETCH(int, kind);
    QFETCH(QString, preferredLabel);
    QFETCH(QString, expectedLabel);

    FakeNode fake;
    speakFallback(fake);
    const NodeFixture node("receiver-node");
    serveVariant(fake, node, variant);
    NmosClient client;
    NmosClient::ReceiverInfo out;
    // A row expects success exactly when it names a label.
    QCOMPARE(
        client.findReceiver(fake.address(), kind, out, idOf(node, "receivers", preferredLabel)),
        !expectedLabel.isEmpty());
    QCOMPARE(out.id, idOf(node, "receivers", expectedLabel));
    if (!expectedLabel.isEmpty()) {
        QCOMPARE(out.label, expectedLabel);
        QCOMPARE(out.address, fake.address());
    }
    // The devices are read only after a match, to learn where the receiver is controlled.
    QCOMPARE(fake.requestLines(),
             expectedLabel.isEmpty() ? gets({receiversPath}) : gets({receiversPath, devicesPath}));
}

// Only the id (and a sender's manifest) is cleared; the other fields are written on a match.
void tst_NodeQueries::findKeepsFieldsWithoutMatch()
{
    FakeNode fake;
    speakFallback(fake);
    NodeFixture("transmitter-node").serve(fake);
    NmosClient client;
    // Every field starts with a value of its own, so one that was cleared or overwritten can be
    // told from one left alone.
    NmosClient::SenderInfo sender {"old id", "old label", "old href", "old address", "a", "d"};
    // The id is given but not in the list, which fails the look-up without falling back to the
    // first video sender.
    QVERIFY(!client.findSender(fake.address(), NmosClient::Video, sender, "no such sender"));
    QCOMPARE(sender.id, QString());
    QCOMPARE(sender.manifestHref, QString());
    QCOMPARE(sender.label, QStringLiteral("old label"));
    QCOMPARE(sender.address, QStringLiteral("old address"));
    QCOMPARE(sender.audioSenderId, QStringLiteral("a"));
    QCOMPARE(sender.dataSenderId, QStringLiteral("d"));

    NmosClient::ReceiverInfo receiver {"old id", "old label", "old address", "a", "d"};
    // This node has senders but no video receiver, so the look-up fails without a preferred id.
    QVERIFY(!client.findReceiver(fake.address(), NmosClient::Video, receiver, {}));
    QCOMPARE(receiver.id, QString());
    QCOMPARE(receiver.label, QStringLiteral("old label"));
    QCOMPARE(receiver.address, QStringLiteral("old address"));
    QCOMPARE(receiver.audioReceiverId, QStringLiteral("a"));
    QCOMPARE(receiver.dataReceiverId, QStringLiteral("d"));
}

// A node the registry lists is looked up in the registry alone, its Node API never asked.
void tst_NodeQueries::registryAnswersForTheNodesItLists()
{
    // The fake node serves a full set of its own, so a look-up that went to it would find other
    // ids and leave a request behind.
    FakeNode fake;
    NodeFixture("transmitter-node").serve(fake);
    NmosClient client;
    // The registry's node has to carry the fake's port; with another one the address would not be
    // found there.
    client.setRegistry(registryNodeAt(fake.port()));

    QVERIFY(client.hasSenders(fake.address()));
    QVERIFY(client.hasReceivers(fake.address()));
    NmosClient::SenderInfo sender;
    QVERIFY(client.findSender(fake.address(), NmosClient::Video, sender, {}));
    QCOMPARE(sender.id, QStringLiteral("s1"));
    // The address stays the one that was asked for, though the Connection API lies on another
    // host.
    QCOMPARE(sender.address, fake.address());
    QCOMPARE(sender.connectionApi, QStringLiteral("http://10.0.0.7/x-nmos/connection/v1.1"));
    // Without a manifest: the transport file the Connection API serves for every sender.
    QCOMPARE(
        sender.manifestHref,
        QStringLiteral("http://10.0.0.7/x-nmos/connection/v1.1/single/senders/s1/transportfile"));
    // s2 is on the same device and its flow is audio. The device has no data sender, so that field
    // comes out empty while the call still succeeds.
    QVERIFY(client.findSenderSiblings(sender));
    QCOMPARE(sender.audioSenderId, QStringLiteral("s2"));
    QCOMPARE(sender.dataSenderId, QString());
    NmosClient::SenderInfo audio;
    // The sibling's id goes in as the preferred one. This sender has a manifest, which is taken as
    // it is in place of a transport file address.
    QVERIFY(client.findSender(fake.address(), NmosClient::Audio, audio, sender.audioSenderId));
    QCOMPARE(audio.manifestHref, QStringLiteral("http://10.0.0.7/s2.sdp"));
    NmosClient::ReceiverInfo receiver;
    QVERIFY(client.findReceiver(fake.address(), NmosClient::Video, receiver, "r1"));
    // r1 is a video receiver, so naming it does not help a look-up for audio, just as with the
    // node's own lists.
    QVERIFY(!client.findReceiver(fake.address(), NmosClient::Audio, receiver, "r1"));
    // Covers all the look-ups above at once: a single one that asked the node would fail here.
    QVERIFY(fake.requests().isEmpty());

    // Without the registry, the node itself.
    client.setRegistry(nullptr);
    // The same call now has to reach the fake node, which also proves that its silence before was
    // the registry's doing.
    QVERIFY(client.findSender(fake.address(), NmosClient::Video, sender, {}));
    QVERIFY(!fake.requests().isEmpty());
}

// Where no API is expected, the problem text tells the two cases apart: empty when the device
// lists no controls and the node's address serves, filled when it lists some but none for the
// Connection API.
void tst_NodeQueries::findTakesTheDevicesControl_data()
{
    QTest::addColumn<QJsonArray>("controls");
    QTest::addColumn<QString>("expectedApi"); // empty: the node address's
    QTest::addColumn<QString>("expectedProblem");

    const auto control = [](const char *type, const char *href) {
        return QJsonObject {{"type", type}, {"href", href}};
    };
    QTest::newRow("own_port") << QJsonArray {control("urn:x-nmos:control:sr-ctrl/v1.1",
                                                     "http://127.0.0.1:1/x-nmos/connection/v1.1/")}
                              << "http://127.0.0.1:1/x-nmos/connection/v1.1/" << QString();
    // The v1.1 control comes second in the list and still wins over v1.0, so the version decides
    // and not the order.
    QTest::newRow("highest_spoken")
        << QJsonArray {control("urn:x-nmos:control:sr-ctrl/v1.0", "http://127.0.0.1:2/v1.0"),
                       control("urn:x-nmos:control:sr-ctrl/v1.1", "http://127.0.0.1:3/v1.1")}
        << "http://127.0.0.1:3/v1.1" << QString();
    QTest::newRow("no_controls_node_address") << QJsonArray() << QString() << QString();
    QTest::newRow("error_no_connection_api")
        << QJsonArray {control("urn:x-manufacturer:control:generic", "http://127.0.0.1:4/")}
        << QString() << "The device names no Connection API";
}

// The endpoint found is controlled where its own device's controls say.
void tst_NodeQueries::findTakesTheDevicesControl()
{
    QFETCH(QJsonArray, controls);
    QFETCH(QString, expectedApi);
    QFETCH(QString, expectedProblem);

    FakeNode fake;
    speakFallback(fake);
    NodeFixture node = NodeFixture::transceiver();
    QJsonArray devices = node.list("devices");
    // Every device gets the same controls, so it does not matter which one the endpoint found
    // belongs to.
    for (QJsonValueRef device : devices) {
        QJsonObject object = device.toObject();
        object.insert("controls", controls);
        device = object;
    }
    // Has to come before serve(), which takes the lists as they are then.
    node.setList("devices", devices);
    node.serve(fake);
    NmosClient client;
    NmosClient::SenderInfo sender;
    QVERIFY(client.findSender(fake.address(), NmosClient::Video, sender, {}));
    QCOMPARE(sender.connectionApi, expectedApi);
    QCOMPARE(sender.connectionProblem, expectedProblem);
    NmosClient::ReceiverInfo receiver;
    // An audio receiver after a video sender, so the rule is checked on both sides and for two
    // kinds.
    QVERIFY(client.findReceiver(fake.address(), NmosClient::Audio, receiver, {}));
    QCOMPARE(receiver.connectionApi, expectedApi);
    QCOMPARE(receiver.connectionProblem, expectedProblem);
}

// A look-up that could read the lists returns true even when it finds no sibling, and then writes
// empty ids. It returns false only in the row without senders, and there it writes nothing, which
// the "keep" values show.
void tst_NodeQueries::findSenderSiblings_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("senderLabel"); // "unlisted": an id that no device lists
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QString>("expectedAudio"); // labels; "keep": the field was not written
    QTest::addColumn<QString>("expectedData");

    // Of the device's two audio senders the first by label; the flows' order plays no part.
    QTest::newRow("first_audio_by_label") << ""
                                          << "Cam1" << true << "Cam1 Audio 1-2"
                                          << "Cam1 Timecode";
    // The flow of Camera 1 audio 3-4 stands behind the timecode's here. The same siblings as in
    // the first row must come out.
    QTest::newRow("flow_order_plays_no_part") << "flows_audio_data_audio"
                                              << "Cam1" << true << "Cam1 Audio 1-2"
                                              << "Cam1 Timecode";
    // Starting from the device's second audio sender gives its first one, not the sender itself:
    // the answer depends on the device alone.
    QTest::newRow("audio_sender_names_its_devices_first")
        << ""
        << "Cam1 Audio 3-4" << true << "Cam1 Audio 1-2"
        << "Cam1 Timecode";
    // The device has no such senders, so both fields are emptied, and those of other devices are
    // not used instead.
    QTest::newRow("device_without_audio_or_data") << ""
                                                  << "Cam2" << true << ""
                                                  << "";
    // An id that no sender has belongs to no device. That is no failure, only an answer without
    // siblings.
    QTest::newRow("sender_not_listed") << ""
                                       << "unlisted" << true << ""
                                       << "";
    // The senders name their devices: the deprecated device lists are not needed.
    QTest::newRow("empty_device_lists") << "no_devices"
                                        << "Cam1" << true << "Cam1 Audio 1-2"
                                        << "Cam1 Timecode";
    // Where the senders name none, the device lists tell.
    QTest::newRow("device_lists_where_no_device_id") << "no_device_ids"
                                                     << "Cam1" << true << "Cam1 Audio 1-2"
                                                     << "Cam1 Timecode";
    // With neither source left, the device of the sender cannot be told, which ends like an
    // unlisted sender.
    QTest::newRow("no_device_id_and_no_device_lists") << "no_device_ids_no_devices"
                                                      << "Cam1" << true << ""
                                                      << "";
    // Without senders the look-up fails, and the caller's old sibling ids stay in place.
    QTest::newRow("error_no_senders") << "no_senders"
                                      << "Cam1" << false << "keep"
                                      << "keep";
}

void tst_NodeQueries::findSenderSiblings()
{
    QFETCH(QString, variant);
    QFETCH(QString, senderLabel);
    QFETCH(bool, expectedResult);
    QFETCH(QString, expectedAudio);
    QFETCH(QString, expectedData);

    FakeNode fake;
    speakFallback(fake);
    const NodeFixture node("transmitter-node");
    serveVariant(fake, node, variant);
    // Turns an expected label into the id to compare with. "keep" passes through unchanged, as it
    // is the value the fields were filled with and not a label.
    const auto resolve = [&](const QString &label) {
        if (label == QLatin1String("keep"))
            return label;
        return idOf(node, "senders", label);
    };
    NmosClient::SenderInfo info;
    // The fallback id is written out here because node.id() is only asked for labels that are in
    // the fixture.
    info.id = senderLabel == QLatin1String("unlisted")
        ? QStringLiteral("5e000000-0000-4000-8000-0000000000ff")
        : node.id("senders", senderLabel);
    info.address = fake.address();
    // Both fields are filled beforehand, so one that was never written can be told from one that
    // was written empty.
    info.audioSenderId = info.dataSenderId = QStringLiteral("keep");

    NmosClient client;
    QCOMPARE(client.findSenderSiblings(info), expectedResult);
    QCOMPARE(info.audioSenderId, resolve(expectedAudio));
    QCOMPARE(info.dataSenderId, resolve(expectedData));
}

// The order differs from findReceiver's: there the first audio receiver is Mon2, while among the
// siblings Mon Audio comes first by its label.
void tst_NodeQueries::findReceiverSiblings_data()
{
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("receiverLabel");
    QTest::addColumn<bool>("expectedResult");
    QTest::addColumn<QString>("expectedAudio"); // "keep": the field was not written
    QTest::addColumn<QString>("expectedData");

    // Two audio receivers on the device ("Mon2" and "Mon Audio"): the first by label.
    QTest::newRow("first_of_each_kind_by_label") << ""
                                                 << "Mon1" << true << "Mon Audio"
                                                 << "Mon Timecode";
    QTest::newRow("device_without_audio_or_data") << ""
                                                  << "MV In" << true << ""
                                                  << "";
    // The receivers name their device themselves, so an empty device list changes nothing.
    QTest::newRow("empty_device_lists") << "no_devices"
                                        << "Mon1" << true << "Mon Audio"
                                        << "Mon Timecode";
    QTest::newRow("device_lists_where_no_device_id") << "no_device_ids"
                                                     << "Mon1" << true << "Mon Audio"
                                                     << "Mon Timecode";
    // As for senders, a failed look-up leaves both fields as the caller had them.
    QTest::newRow("error_no_receivers") << "no_receivers"
                                        << "Mon1" << false << "keep"
                                        << "keep";
}

void tst_NodeQueries::findReceiverSiblings()
{
    QFETCH(QString, variant);
    QFETCH(QString, receiverLabel);
    QFETCH(bool, expectedResult);
    QFETCH(QString, expectedAudio);
    QFETCH(QString, expectedData);

    FakeNode fake;
    speakFallback(fake);
    const NodeFixture node("receiver-node");
    serveVariant(fake, node, variant);
    const auto resolve = [&](const QString &label) {
        if (label == QLatin1String("keep"))
            return label;
        return idOf(node, "receivers", label);
    };
    NmosClient::ReceiverInfo info;
    info.id = node.id("receivers", receiverLabel);
    // The look-up works from the id and address in the struct alone; the label and the rest can
    // stay empty.
    info.address = fake.address();
    info.audioReceiverId = info.dataReceiverId = QStringLiteral("keep");

    NmosClient client;
    QCOMPARE(client.findReceiverSiblings(info), expectedResult);
    QCOMPARE(info.audioReceiverId, resolve(expectedAudio));
    QCOMPARE(info.dataReceiverId, resolve(expectedData));
}

void tst_NodeQueries::prefetchedListsAnswerTheLookUps_data()
{
    QTest::addColumn<QString>("variant");
    QTest::newRow("fixture") << QString();
    // The senders answer 404 while the other lists are fine, so this row shows that a stored
    // failure is reported like a fresh one.
    QTest::newRow("error_senders_404") << "senders_404";
}

// The lists leave together, before any look-up waits; the look-ups then find what they would
// have read themselves, failures included, and ask nothing more.
void tst_NodeQueries::prefetchedListsAnswerTheLookUps()
{
    QFETCH(QString, variant);
    FakeNode fake;
    speakFallback(fake);
    const NodeFixture node("transmitter-node");
    serveVariant(fake, node, variant);
    // Does a sender look-up and the sibling look-up that follows it, and returns all they gave as
    // text. The error text is part of it, so failures have to match in their wording too.
    const auto lookUp = [&](NmosClient &client) {
        NmosClient::SenderInfo info;
        QString error;
        const bool found = client.findSender(fake.address(), NmosClient::Video, info,
                                             node.id("senders", "Cam1"), &error);
        if (found)
            client.findSenderSiblings(info, &error);
        return QStringList {info.id, info.audioSenderId, info.dataSenderId, error};
    };
    // This client has nothing fetched ahead and reads each list itself, which sets the expected
    // outcome.
    NmosClient plain;
    const QStringList expected = lookUp(plain);
    // The counts below must hold only what the second client asks for.
    fake.clearRequests();

    NmosClient client;
    // Has to be in place before the lists are fetched and to stay until the look-ups are done, as
    // they share their answers through it.
    const NmosClient::ListCache scope(client);
    client.prefetchSenderLists(fake.address());
    // Three lists leave without any look-up having been made: the flows, the senders and the
    // devices.
    QTRY_COMPARE(fake.requests().size(), 3);
    QCOMPARE(lookUp(client), expected);
    // Still three: the look-ups took all they needed from the lists fetched ahead, and the failed
    // one was not asked for again.
    QCOMPARE(fake.requests().size(), 3);
}

QTEST_MAIN(tst_NodeQueries)
#include "tst_nodequeries.moc"
