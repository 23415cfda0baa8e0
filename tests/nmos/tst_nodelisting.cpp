/*
 * Runs the asynchronous listing of a node against a fake HTTP node that serves fixture data, and
 * checks the senders, receivers, texts, control addresses and API version it reports. Each test
 * serves a fixture, replaces single answers where its table says so, runs one listing to its end
 * through listed() and compares the result. One test also gets the same entries through the
 * blocking client and compares the two, along with the requests made. Answers have to be
 * registered before the listing starts, and the replacements after the fixture, so that they are
 * the ones given.
 */
#include "nmos/nodelisting.h"

#include "nmos/devicecontrols.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosclient.h"
#include "nmos/nodeentries.h"
#include "nmos/resourcelist.h"
#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/logcapture.h"
#include "support/nodefixture.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Gives the label of the first resource with this id, or an empty string when none has it. An
// empty label makes a startsWith check pass for any text, so the id has to be one of the
// fixture's.
QString labelOf(const QJsonArray &resources, const QString &id)
{
    for (const QJsonValue &resource : resources) {
        if (resource.toObject().value("id").toString() == id)
            return resource.toObject().value("label").toString();
    }
    return {};
}

// The fixture tests replace answers under v1.3, the version the listing falls back to when a node
// gives no readable version list.
const QByteArray flowsPath = "/x-nmos/node/v1.3/flows/";
const QByteArray sendersPath = "/x-nmos/node/v1.3/senders/";
const QByteArray receiversPath = "/x-nmos/node/v1.3/receivers/";
const QByteArray devicesPath = "/x-nmos/node/v1.3/devices/";

using Override = QPair<QByteArray, HttpResponse>; // path, answer

// Turns each record into one line of text, so that whole lists compare in a single QCOMPARE.
// connectionApi is left out: the blocking side of the comparison never reads the devices and has
// nothing to set against it.
QStringList senderTexts(const QList<SenderConnection> &records)
{
    QStringList texts;
    for (const auto &record : records)
        texts.append(QStringList {record.id, record.label, record.manifestHref, record.address,
                                  record.displayText}
                         .join('|'));
    return texts;
}

// As senderTexts, without a manifest, which receivers do not have.
QStringList receiverTexts(const QList<ReceiverConnection> &records)
{
    QStringList texts;
    for (const auto &record : records)
        texts.append(
            QStringList {record.id, record.label, record.address, record.displayText}.join('|'));
    return texts;
}

// Runs one listing and waits in the event loop for its result. The wait covers two transfer
// timeouts, so a listing held up by one request that times out still ends before qFatal stops the
// whole run.
NodeListing::Result listed(const NodeListing::Node &node)
{
    QNetworkAccessManager manager;
    auto *listing = new NodeListing(&manager, node);
    // The spy is connected after the constructor has returned, so this counts on finished being
    // emitted later, from the event loop.
    QSignalSpy finished(listing, &NodeListing::finished);
    if (!finished.wait(2 * NmosClient::transferTimeoutMs))
        qFatal("the listing did not finish");
    // The result is copied out of the spy's argument list, as the spy and the manager both end
    // with this function.
    return finished.first().first().value<NodeListing::Result>();
}

} // namespace

class tst_NodeListing : public QObject
{
    Q_OBJECT

private slots:
    void videoSenders_data();
    void videoSenders();
    void videoReceivers_data();
    void videoReceivers();
    void sameEntriesAsBlockingCalls_data();
    void sameEntriesAsBlockingCalls();
    void shownAddressOnlyInTexts();
    void nothingListens();
    void entriesCarryTheirDevicesControl_data();
    void entriesCarryTheirDevicesControl();
    void versionFromTheNode_data();
    void versionFromTheNode();
};

void tst_NodeListing::videoSenders_data()
{
    QTest::addColumn<QList<Override>>("overrides");
    QTest::addColumn<QStringList>("expectedLabels");

    // In id order: the two senders labelled Cam1 are told apart by their ids' ends, the one
    // without a manifest is listed, the unrouted one and those of audio and data flows are not.
    QTest::newRow("same_label_told_apart")
        << QList<Override>()
        << QStringList {"Cam1 [00000001]", "Cam2", "Cam2 Clean", "Cam1 [00000007]"};
    // A sender's format is known only through its flow, so without flows no sender counts as
    // video.
    QTest::newRow("error_no_flows")
        << QList<Override> {{flowsPath, HttpResponse::json("[]")}} << QStringList();
    QTest::newRow("error_no_senders")
        << QList<Override> {{sendersPath, HttpResponse::json("[]")}} << QStringList();
    // A failed list gives an empty result, and the listing still finishes.
    QTest::newRow("error_senders_404")
        << QList<Override> {{sendersPath, HttpResponse::json("{}", 404)}} << QStringList();
}

void tst_NodeListing::videoSenders()
{
    QFETCH(QList<Override>, overrides);
    QFETCH(QStringList, expectedLabels);

    FakeNode fake;
    const NodeFixture node("transmitter-node");
    node.serve(fake);
    // Registered after serve(), so that these answers take the place of the fixture's for the same
    // path.
    for (const Override &answer : qAsConst(overrides))
        fake.respond("GET", answer.first, answer.second);

    // The address is given twice: first as the one to ask, then as the one to show. No version is
    // given, so the node's version listing is asked for.
    const NodeListing::Result result = listed({fake.address(), "Studio Tx", fake.address()});

    QStringList labels;
    for (const SenderConnection &sender : result.senders) {
        labels.append(sender.label);
        // A prefix is enough, since labels used twice get an ending: the fixture's "Cam1" is
        // listed as "Cam1 [00000001]".
        QVERIFY(sender.label.startsWith(labelOf(node.list("senders"), sender.id)));
        QCOMPARE(sender.address, fake.address());
        QCOMPARE(sender.displayText,
                 QStringLiteral("Studio Tx (%1-%2)").arg(fake.address(), sender.label));
        // Cam2 Clean is the sender without a manifest. It stays in the list with an empty href,
        // where the others point at the fake node.
        const QString expectedHref = sender.label == QLatin1String("Cam2 Clean")
            ? QString()
            : fake.url(manifestPath(sender.id));
        QCOMPARE(sender.manifestHref, expectedHref);
    }
    QCOMPARE(labels, expectedLabels);
}

void tst_NodeListing::videoReceivers_data()
{
    QTest::addColumn<bool>("videoOnly");
    QTest::addColumn<QList<Override>>("overrides");
    QTest::addColumn<QStringList>("expectedLabels");

    // The audio receiver labelled Mon2 hides no video receiver Mon2: the format decides.
    QTest::newRow("format_decides_the_list")
        << false << QList<Override>() << QStringList {"Mon1", "Mon2", "Mon3", "MV In"};
    // Removing the audio and data receivers must leave the video list as it was.
    QTest::newRow("video_only") << true << QList<Override>()
                                << QStringList {"Mon1", "Mon2", "Mon3", "MV In"};
    QTest::newRow("error_no_receivers")
        << false << QList<Override> {{receiversPath, HttpResponse::json("[]")}} << QStringList();
}

void tst_NodeListing::videoReceivers()
{
    QFETCH(bool, videoOnly);
    QFETCH(QList<Override>, overrides);
    QFETCH(QStringList, expectedLabels);

    FakeNode fake;
    NodeFixture node("receiver-node");
    // The fixture has to be cut down before serve(), which hands its lists to the fake node.
    if (videoOnly)
        node.dropFormats({audioFormat, dataFormat});
    node.serve(fake);
    for (const Override &answer : qAsConst(overrides))
        fake.respond("GET", answer.first, answer.second);

    // The expected labels are in the order of the result, so the order of the receivers is checked
    // along with their number.
    const NodeListing::Result result = listed({fake.address(), "Studio Rx", fake.address()});

    QStringList labels;
    for (const ReceiverConnection &receiver : result.receivers) {
        labels.append(receiver.label);
        QCOMPARE(receiver.address, fake.address());
        QCOMPARE(receiver.displayText,
                 QStringLiteral("Studio Rx (%1-%2)").arg(fake.address(), receiver.label));
    }
    QCOMPARE(labels, expectedLabels);
}

void tst_NodeListing::sameEntriesAsBlockingCalls_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QList<Override>>("overrides");
    QTest::addColumn<bool>("expectedHasSenders");
    QTest::addColumn<bool>("expectedHasReceivers");

    const auto json
        = [](const QByteArray &body, int status = 200) { return HttpResponse::json(body, status); };
    QTest::newRow("transmitter") << "transmitter-node" << QList<Override>() << true << false;
    QTest::newRow("receiver") << "receiver-node" << QList<Override>() << false << true;
    QTest::newRow("transceiver") << "transceiver" << QList<Override>() << true << true;
    // The two flags tell whether the node has senders or receivers, not whether video entries came
    // out. Without flows no video sender is listed, yet hasSenders stays true.
    QTest::newRow("no_flows") << "transceiver" << QList<Override> {{flowsPath, json("[]")}} << true
                              << true;
    QTest::newRow("flows_not_json")
        << "transceiver" << QList<Override> {{flowsPath, HttpResponse::text("flows")}} << true
        << true;
    // An object where an array is due counts as no senders, and the receivers are still listed.
    QTest::newRow("senders_not_an_array")
        << "transceiver" << QList<Override> {{sendersPath, json("{}")}} << false << true;
    // One sender gets an id that is not valid. It is left out of the entries, while the remaining
    // senders keep hasSenders true.
    QJsonArray senders = NodeFixture("transmitter-node").list("senders");
    QJsonObject first = senders.at(0).toObject();
    first.insert("id", "../../x");
    senders.replace(0, first);
    QTest::newRow("sender_with_invalid_id")
        << "transceiver" << QList<Override> {{sendersPath, json(QJsonDocument(senders).toJson())}}
        << true << true;
    // A failure of one list must not take the other with it: the receivers are still reported
    // here, and the senders in the two rows below.
    QTest::newRow("error_senders_404")
        << "transceiver" << QList<Override> {{sendersPath, json("{}", 404)}} << false << true;
    QTest::newRow("error_receivers_500")
        << "transceiver" << QList<Override> {{receiversPath, json("{}", 500)}} << true << false;
    // The body is a filled array on purpose: with status 302 it must not be taken for a list of
    // receivers.
    QTest::newRow("error_receivers_redirect")
        << "transceiver" << QList<Override> {{receiversPath, json("[{}]", 302)}} << true << false;
}

// The blocking merge asked hasSenders and hasReceivers, then made the entries of the lists it
// read one by one (invalid ids left out); the listing must give the same, asking each list
// once.
void tst_NodeListing::sameEntriesAsBlockingCalls()
{
    QFETCH(QString, fixture);
    QFETCH(QList<Override>, overrides);
    QFETCH(bool, expectedHasSenders);
    QFETCH(bool, expectedHasReceivers);

    FakeNode fake;
    (fixture == QLatin1String("transceiver") ? NodeFixture::transceiver() : NodeFixture(fixture))
        .serve(fake);
    for (const Override &answer : qAsConst(overrides))
        fake.respond("GET", answer.first, answer.second);

    // The blocking side runs first, against the same answers, and sets what the listing has to
    // match.
    NmosClient client;
    const bool hasSenders = client.hasSenders(fake.address());
    const bool hasReceivers = client.hasReceivers(fake.address());
    // resourcesWithIds drops the entries whose ids are not valid, as the listing has to do by
    // itself.
    const auto read = [&client, &fake](QLatin1String list) {
        return resourcesWithIds(client.getJsonArray(NmosApi::nodeUrl(fake.address(), list)))
            .resources;
    };
    const auto senders = hasSenders
        ? NodeEntries::videoSenders(read(QLatin1String("/flows/")),
                                    read(QLatin1String("/senders/")), fake.address(), "Studio",
                                    fake.address())
        : QList<SenderConnection>();
    const auto receivers = hasReceivers
        ? NodeEntries::videoReceivers(read(QLatin1String("/receivers/")), fake.address(), "Studio",
                                      fake.address())
        : QList<ReceiverConnection>();
    // The blocking answers are checked against the table too, so two sides that are wrong in the
    // same way do not pass.
    QCOMPARE(hasSenders, expectedHasSenders);
    QCOMPARE(hasReceivers, expectedHasReceivers);
    // Forgets the blocking client's requests, so that the lines gathered below are the listing's
    // alone.
    fake.clearRequests();

    const NodeListing::Result result = listed({fake.address(), "Studio", fake.address()});

    QCOMPARE(result.hasSenders, hasSenders);
    QCOMPARE(result.hasReceivers, hasReceivers);
    QCOMPARE(senderTexts(result.senders), senderTexts(senders));
    QCOMPARE(receiverTexts(result.receivers), receiverTexts(receivers));
    QStringList lines;
    for (const HttpRequest &request : fake.requests())
        lines.append(QString::fromLatin1(request.method + ' ' + request.target));
    // Sorted because the order in which the requests reach the node is not part of what is
    // checked.
    lines.sort();
    // Five requests: the version listing and each of the four lists once. The versions are asked
    // for here as well, though blocking calls to the same address came before.
    QCOMPARE(lines,
             QStringList({"GET /x-nmos/node/", "GET " + devicesPath, "GET " + flowsPath,
                          "GET " + receiversPath, "GET " + sendersPath}));
}

void tst_NodeListing::shownAddressOnlyInTexts()
{
    FakeNode fake;
    NodeFixture::transceiver().serve(fake);

    // "shown" is no address that could be reached, so a request or a record that used it in place
    // of the first field would fail the checks below.
    const NodeListing::Result result = listed({fake.address(), "Studio", "shown"});

    QVERIFY(!result.senders.isEmpty() && !result.receivers.isEmpty());
    QCOMPARE(result.senders.first().address, fake.address());
    QCOMPARE(result.senders.first().displayText,
             "Studio (shown-" + result.senders.first().label + ')');
    QCOMPARE(result.receivers.first().address, fake.address());
    QCOMPARE(result.receivers.first().displayText,
             "Studio (shown-" + result.receivers.first().label + ')');
}

void tst_NodeListing::nothingListens()
{
    // Nothing answers at this port, so the connection itself fails and no HTTP status comes back.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort());
    // Has to exist before the listing starts, as the warning is logged while listed() waits.
    LogCapture log;

    const NodeListing::Result result = listed({address, "Gone", address});

    // A node that cannot be reached still yields a finished result, with both flags false and both
    // lists empty.
    QVERIFY(!result.hasSenders && !result.hasReceivers);
    QVERIFY(result.senders.isEmpty() && result.receivers.isEmpty());
    // The node's versions are asked for first; nothing more is asked of a node that is gone.
    QCOMPARE(log.messages(QtWarningMsg).filter("Unable to connect:").size(), 1);
}

// Each row gives the controls put on every device. An empty expected API without the mark means
// that the device says nothing and the node's own address serves; an empty one with the mark means
// that its controls name nothing usable.
void tst_NodeListing::entriesCarryTheirDevicesControl_data()
{
    QTest::addColumn<QJsonArray>("controls");
    QTest::addColumn<QString>("expectedApi");
    QTest::addColumn<bool>("expectedMark");

    const auto control = [](const char *type, const char *href) {
        return QJsonObject {{"type", type}, {"href", href}};
    };
    QTest::newRow("own_port") << QJsonArray {control("urn:x-nmos:control:sr-ctrl/v1.1",
                                                     "http://127.0.0.1:1/x-nmos/connection/v1.1")}
                              << "http://127.0.0.1:1/x-nmos/connection/v1.1" << false;
    // A v1.0 control is taken when there is no newer one, and its href is passed on as written,
    // closing slash included.
    QTest::newRow("v1_0_only") << QJsonArray {control("urn:x-nmos:control:sr-ctrl/v1.0",
                                                      "http://127.0.0.1:2/x-nmos/connection/v1.0/")}
                               << "http://127.0.0.1:2/x-nmos/connection/v1.0/" << false;
    QTest::newRow("no_controls_fallback") << QJsonArray() << "" << false;
    // The device has a control, but not one for the Connection API, so falling back to the node's
    // address would be wrong and the entry is marked.
    QTest::newRow("error_no_sr_ctrl")
        << QJsonArray {control("urn:x-nmos:control:manifest-base/v1.3", "http://127.0.0.1:3/")}
        << "" << true;
    // The type fits, but the href is not an HTTP address, which ends like having no such control.
    QTest::newRow("error_ftp_href")
        << QJsonArray {control("urn:x-nmos:control:sr-ctrl/v1.1", "ftp://127.0.0.1/x")} << ""
        << true;
}

void tst_NodeListing::entriesCarryTheirDevicesControl()
{
    QFETCH(QJsonArray, controls);
    QFETCH(QString, expectedApi);
    QFETCH(bool, expectedMark);

    FakeNode fake;
    NodeFixture fixture = NodeFixture::transceiver();
    QJsonArray devices = fixture.list("devices");
    // toObject() gives a copy, so the changed object has to be assigned back through the reference
    // to reach the array.
    for (QJsonValueRef device : devices) {
        QJsonObject object = device.toObject();
        object.insert("controls", controls);
        device = object;
    }
    // The changed devices go back into the fixture before it is served; changing the local array
    // alone would have no effect on the answers.
    fixture.setList("devices", devices);
    fixture.serve(fake);

    // The version is given here, so the outcome rests on the devices' controls and not on a
    // version listing.
    const NodeListing::Result result = listed({fake.address(), "Studio", "shown", "v1.3"});

    // Both lists must hold something, or the loops below would check nothing and pass.
    QVERIFY(!result.senders.isEmpty() && !result.receivers.isEmpty());
    for (const SenderConnection &sender : result.senders) {
        QCOMPARE(sender.connectionApi, expectedApi);
        QCOMPARE(sender.displayText.endsWith(notControllableMark), expectedMark);
    }
    for (const ReceiverConnection &receiver : result.receivers) {
        QCOMPARE(receiver.connectionApi, expectedApi);
        QCOMPARE(receiver.displayText.endsWith(notControllableMark), expectedMark);
    }
}

void tst_NodeListing::versionFromTheNode_data()
{
    QTest::addColumn<QString>("given"); // empty: the node's listing decides
    QTest::addColumn<HttpResponse>("listing");
    QTest::addColumn<QString>("expectedVersion"); // empty: nothing is listed

    // A given version wins even over a listing that offers only another one.
    QTest::newRow("given") << "v1.2" << HttpResponse::json(R"(["v1.3/"])") << "v1.2";
    QTest::newRow("listed_v1_2_only") << "" << HttpResponse::json(R"(["v1.2/"])") << "v1.2";
    // v9.0 is the highest offered but is not spoken, so v1.2 is the highest that both sides know.
    QTest::newRow("listed_highest_common")
        << "" << HttpResponse::json(R"(["v1.1/","v1.2/","v9.0/"])") << "v1.2";
    // Without a readable listing the highest version spoken is tried.
    QTest::newRow("no_listing_highest") << "" << HttpResponse::json("{}", 404) << "v1.3";
    // The node offers only a version that is not spoken. No list may be asked for, in whatever
    // version, and nothing is listed.
    QTest::newRow("error_none_spoken") << "" << HttpResponse::json(R"(["v2.0/"])") << "";
}

void tst_NodeListing::versionFromTheNode()
{
    QFETCH(QString, given);
    QFETCH(HttpResponse, listing);
    QFETCH(QString, expectedVersion);

    FakeNode fake;
    const QJsonObject document = NodeFixture::transceiver().document(fake.address());
    // The same lists are served under three versions, so any choice among them would succeed and
    // only the request paths tell which was made.
    for (const char *version : {"v1.1", "v1.2", "v1.3"}) {
        for (const char *list : {"devices", "flows", "senders", "receivers"})
            fake.respondJson("GET",
                             QStringLiteral("/x-nmos/node/%1/%2/")
                                 .arg(QLatin1String(version), QLatin1String(list))
                                 .toLatin1(),
                             QJsonDocument(document.value(list).toArray()).toJson());
    }
    // The table's answer stands for the version listing alone; the lists of each version have
    // their own paths.
    fake.respond("GET", "/x-nmos/node/", listing);
    LogCapture log;

    const NodeListing::Result result = listed({fake.address(), "Studio", "shown", given});

    QCOMPARE(!result.senders.isEmpty(), !expectedVersion.isEmpty());
    QStringList versions;
    // The version listing names no version in its path and is skipped. For the rest, mid(4) cuts
    // off "GET " and leaves the path to read the version from.
    for (const QByteArray &line : fake.requestLines()) {
        if (line != "GET /x-nmos/node/")
            versions.append(NmosApi::nodeApiVersion(QUrl(QString::fromLatin1(line.mid(4)))));
    }
    // One version has to remain: lists asked for in a mix of versions would leave two or more.
    versions.removeDuplicates();
    QCOMPARE(versions, expectedVersion.isEmpty() ? QStringList() : QStringList {expectedVersion});
    // The version used is also learnt for the address, whether it was given or chosen from the
    // listing.
    if (!expectedVersion.isEmpty())
        QCOMPARE(NodeApiVersion::of(fake.address()), expectedVersion);
}

QTEST_MAIN(tst_NodeListing)
#include "tst_nodelisting.moc"
