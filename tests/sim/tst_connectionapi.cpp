/*
 * Drives a ConnectionApi on top of a NodeModel by direct calls: call() builds an HttpRequest and
 * hands it to handle(), and document() reads resources back the same way. init() builds a new
 * model and api before each test, so no test sees what another staged. The tests PATCH a staged
 * resource and then compare the views that have to agree: the staged and active documents and the
 * IS-04 resource that the model returns. Scheduled activations happen later, from the event loop,
 * which QTRY_COMPARE keeps running while it waits.
 */
#include "connectionapi.h"

#include "connectionendpoint.h"
#include "is05schemas.h"
#include "nmos/taitime.h"
#include "nodemodel.h"
#include "schemavalidator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <memory>

// Lets a ResourceKind travel in a QVariant, which is how the signal spy hands back the recorded
// argument.
Q_DECLARE_METATYPE(ResourceKind)

namespace {

const QUrl base(QStringLiteral("http://127.0.0.1:8080"));

// Splices members in as raw JSON text after the activation, so it must hold at least one member:
// an empty one would leave a comma before the closing brace. With "bogus":true the result ends in
// ,"bogus":true}.
QByteArray immediately(const QByteArray &members)
{
    return R"({"activation":{"mode":"activate_immediate","requested_time":null},)" + members + '}';
}

} // namespace

// Staging and activation as IS-05 v1.1 describes them, and the receivers' IS-04
// subscriptions following the active state.
class tst_ConnectionApi : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void receiverPatchBecomesActive();
    void invalidPatchChangesNothing_data();
    void invalidPatchChangesNothing();
    void disableSwitchesReceiverOff();
    void scheduledActivationLocksUntilItHappens();
    void cancelledActivationUnlocks();
    void senderPatchMovesTheStream();
    void bulkStagesEachReceiver();

private:
    HttpResponse call(const QByteArray &method, const QString &path, const QByteArray &body = {});
    QJsonObject document(const QString &path);
    QString first(ResourceKind kind, MediaProfile::Format format) const;
    QByteArray connectBody(const QString &senderId);
    QString receiverPath(const QString &id, const QString &resource) const;

    // Declared ahead of model and api because members are destroyed in reverse order: the api goes
    // first, then the model, then the validator, so the api is gone before the two objects it was
    // built from.
    SchemaValidator validator {is05SchemaDirectory()};
    std::unique_ptr<NodeModel> model;
    std::unique_ptr<ConnectionApi> api;
    QString videoSender;
    QString videoReceiver;
};

// Qt Test runs this before each test function and before each data row, so every row of
// invalidPatchChangesNothing also starts on a new node.
void tst_ConnectionApi::init()
{
    NodeConfig config;
    config.label = QStringLiteral("gallery-1");
    // The previous test's api has to go before the assignment below destroys the model it was
    // built on.
    api.reset();
    model = std::make_unique<NodeModel>(config, 8080, 8080);
    api = std::make_unique<ConnectionApi>(*model, validator);
    videoSender = first(ResourceKind::Sender, MediaProfile::Format::Video);
    videoReceiver = first(ResourceKind::Receiver, MediaProfile::Format::Video);
}

// The target carries the full path, while handle() also takes the segments below the version:
// "bulk/receivers" becomes the two parts "bulk" and "receivers". Paths are therefore given without
// the API prefix.
HttpResponse tst_ConnectionApi::call(const QByteArray &method, const QString &path,
                                     const QByteArray &body)
{
    HttpRequest request;
    request.method = method;
    request.target = "/x-nmos/connection/v1.1/" + path.toUtf8();
    request.body = body;
    return api->handle(request, path.split(QLatin1Char('/'), Qt::SkipEmptyParts));
}

// Does not look at the status. A body that is no JSON object gives an empty object, whose members
// all read as undefined.
QJsonObject tst_ConnectionApi::document(const QString &path)
{
    return QJsonDocument::fromJson(call("GET", path).body).object();
}

// Takes the first match in the order of model->ids(), or returns a null string if no resource has
// that format.
QString tst_ConnectionApi::first(ResourceKind kind, MediaProfile::Format format) const
{
    for (const QString &id : model->ids(kind)) {
        if (model->format(kind, id) == format)
            return id;
    }
    return {};
}

// Builds the file object with QJsonDocument, because the line ends of the SDP must be escaped
// inside a JSON string. The sender id is spliced in as it is. The SDP is read at the time of the
// call, so it describes the sender's present state.
QByteArray tst_ConnectionApi::connectBody(const QString &senderId)
{
    // As the application sends it: the sender's SDP, staged and activated at once.
    const QJsonObject file {{"data", QString::fromUtf8(api->transportFile(senderId))},
                            {"type", "application/sdp"}};
    return immediately(R"("master_enable":true,"sender_id":")" + senderId.toUtf8()
                       + R"(","transport_file":)"
                       + QJsonDocument(file).toJson(QJsonDocument::Compact));
}

QString tst_ConnectionApi::receiverPath(const QString &id, const QString &resource) const
{
    return QStringLiteral("single/receivers/%1/%2").arg(id, resource);
}

// Follows one immediate activation through the reply, the staged and active documents, the IS-04
// receiver and the change signal.
void tst_ConnectionApi::receiverPatchBecomesActive()
{
    // The type is registered before the spy is made, so that the spy can store the signal's
    // argument.
    qRegisterMetaType<ResourceKind>();
    QSignalSpy changed(api.get(), &ConnectionApi::resourceChanged);
    const QString versionBefore
        = model->find(ResourceKind::Receiver, videoReceiver, base).value("version").toString();

    const HttpResponse reply
        = call("PATCH", receiverPath(videoReceiver, "staged"), connectBody(videoSender));
    QCOMPARE(reply.status, 200);
    const QJsonObject replied = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(replied.value("activation")["mode"].toString(), QStringLiteral("activate_immediate"));
    QVERIFY(TaiTime::parse(replied.value("activation")["activation_time"].toString()));

    // Only the reply shows the activation that was just carried out. Read again, the staged
    // resource has its mode back at null, but it keeps the transport file.
    const QJsonObject staged = document(receiverPath(videoReceiver, "staged"));
    QVERIFY(staged.value("activation")["mode"].isNull());
    QCOMPARE(staged.value("transport_file")["data"].toString().toUtf8(),
             api->transportFile(videoSender));

    const QJsonObject active = document(receiverPath(videoReceiver, "active"));
    QCOMPARE(active.value("sender_id").toString(), videoSender);
    QCOMPARE(active.value("master_enable").toBool(), true);
    // The request had no transport_params, so these values can only have come from the SDP or from
    // the node's own defaults. The sender's group and the node's media address are the yardstick.
    const QJsonObject leg = active.value("transport_params")[0].toObject();
    QCOMPARE(leg.value("multicast_ip").toString(), model->defaultGroup(videoSender));
    QCOMPARE(leg.value("source_ip").toString(), model->mediaInterfaceIp());
    QCOMPARE(leg.value("destination_port").toInt(), 5004);
    QCOMPARE(leg.value("interface_ip").toString(), model->mediaInterfaceIp());

    const QJsonObject receiver = model->find(ResourceKind::Receiver, videoReceiver, base);
    QCOMPARE(receiver.value("subscription").toObject(),
             (QJsonObject {{"sender_id", videoSender}, {"active", true}}));
    // The IS-04 version must change along with the subscription, since clients tell from it that
    // the resource is a new one.
    QVERIFY(receiver.value("version").toString() != versionBefore);
    // One PATCH gives exactly one signal, although sender, parameters and subscription all
    // changed.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().value<ResourceKind>(), ResourceKind::Receiver);
}

// Each row is a PATCH body and the status it must get. A request that breaks the schema or the
// node's constraints gets 400; the two last rows, whose transport file has the right type but
// cannot be used as SDP, get 500.
void tst_ConnectionApi::invalidPatchChangesNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    QTest::newRow("error_malformed_json") << QByteArray(R"({"master_enable": tru)") << 400;
    // The members are valid by themselves, but a single resource takes an object, not a list as
    // the bulk resource does.
    QTest::newRow("error_array") << QByteArray(R"([{"master_enable":true}])") << 400;
    QTest::newRow("error_unknown_member") << immediately(R"("bogus":true)") << 400;
    QTest::newRow("error_sender_id_not_uuid") << immediately(R"("sender_id":"cam-1")") << 400;
    QTest::newRow("error_master_enable_text") << immediately(R"("master_enable":"yes")") << 400;
    QTest::newRow("error_activation_mode") << QByteArray(R"({"activation":{"mode":"now"}})") << 400;
    QTest::newRow("error_activation_without_mode") << QByteArray(R"({"activation":{}})") << 400;
    QTest::newRow("error_requested_time_text") << QByteArray(
        R"({"activation":{"mode":"activate_scheduled_absolute","requested_time":"soon"}})")
                                               << 400;
    QTest::newRow("error_scheduled_without_time") << QByteArray(
        R"({"master_enable":true,"activation":{"mode":"activate_scheduled_relative"}})")
                                                  << 400;
    // The receivers have one leg, so a second entry is refused even though both are empty.
    QTest::newRow("error_two_legs") << immediately(R"("transport_params":[{},{}])") << 400;
    QTest::newRow("error_unsupported_parameter")
        << immediately(R"("transport_params":[{"fec_enabled":true}])") << 400;
    QTest::newRow("error_interface_outside_constraints")
        << immediately(R"("transport_params":[{"interface_ip":"192.0.2.99"}])") << 400;
    QTest::newRow("error_multicast_not_an_address")
        << immediately(R"("transport_params":[{"multicast_ip":"auto"}])") << 400;
    // A port has 16 bits, so 65535 is the highest; 70000 does not fit.
    QTest::newRow("error_port_out_of_range")
        << immediately(R"("transport_params":[{"destination_port":70000}])") << 400;
    // In the raw string \r\n stays two JSON escapes, which become real line ends only when the
    // JSON is parsed.
    QTest::newRow("error_file_data_without_type")
        << immediately(R"("transport_file":{"data":"v=0\r\n","type":null})") << 400;
    QTest::newRow("error_file_type")
        << immediately(R"("transport_file":{"data":"x","type":"text/plain"})") << 400;
    QTest::newRow("error_file_not_sdp") << immediately(
        R"("master_enable":true,"transport_file":{"data":"hello","type":"application/sdp"})")
                                        << 500;
    // Two raw literals that the preprocessor's neighbour rule joins into one body. The SDP has its
    // session lines but no m= line, so there is no stream to receive.
    QTest::newRow("error_file_without_media") << immediately(
        R"("transport_file":{"data":"v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=x\r\nt=0 0\r\n",)"
        R"("type":"application/sdp"})") << 500;
}

// Connects the receiver first, so that there is a state to lose, then sends the bad body and
// compares whole documents. A patch applied in part would show up in one of the three.
void tst_ConnectionApi::invalidPatchChangesNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    QVERIFY(call("PATCH", receiverPath(videoReceiver, "staged"), connectBody(videoSender)).status
            == 200);
    const QJsonObject staged = document(receiverPath(videoReceiver, "staged"));
    const QJsonObject active = document(receiverPath(videoReceiver, "active"));
    const QJsonObject receiver = model->find(ResourceKind::Receiver, videoReceiver, base);

    const HttpResponse reply = call("PATCH", receiverPath(videoReceiver, "staged"), body);
    QCOMPARE(reply.status, status);
    const QJsonObject error = QJsonDocument::fromJson(reply.body).object();
    // The error body repeats the HTTP status as its code, has a text, and has a debug member
    // whatever its value.
    QCOMPARE(error.value("code").toInt(), status);
    QVERIFY(!error.value("error").toString().isEmpty());
    QVERIFY(error.contains("debug"));

    QCOMPARE(document(receiverPath(videoReceiver, "staged")), staged);
    QCOMPARE(document(receiverPath(videoReceiver, "active")), active);
    // The comparison includes the version, so a refused patch must not bump it either.
    QCOMPARE(model->find(ResourceKind::Receiver, videoReceiver, base), receiver);
}

void tst_ConnectionApi::disableSwitchesReceiverOff()
{
    QCOMPARE(call("PATCH", receiverPath(videoReceiver, "staged"), connectBody(videoSender)).status,
             200);

    // The application's disable request: no sender id, no transport file.
    const HttpResponse reply
        = call("PATCH", receiverPath(videoReceiver, "staged"),
               immediately(R"("master_enable":false,"transport_file":{"data":null,"type":null})"));
    QCOMPARE(reply.status, 200);

    const QJsonObject active = document(receiverPath(videoReceiver, "active"));
    QCOMPARE(active.value("master_enable").toBool(), false);
    QVERIFY(active.value("transport_file")["data"].isNull());
    QVERIFY(
        document(receiverPath(videoReceiver, "staged")).value("transport_file")["data"].isNull());
    // The request leaves sender_id out, so the test does not fix its value: it only demands that
    // the IS-04 subscription shows the same one as the active resource, and is inactive.
    const QJsonObject subscription
        = model->find(ResourceKind::Receiver, videoReceiver, base).value("subscription").toObject();
    QCOMPARE(subscription.value("active").toBool(), false);
    QCOMPARE(subscription.value("sender_id"), active.value("sender_id"));
}

// Goes through a whole scheduled activation: accepted, locked while pending, carried out, and open
// to a new PATCH afterwards.
void tst_ConnectionApi::scheduledActivationLocksUntilItHappens()
{
    // "0:300000000" is 0.3 s from now: long enough for the checks below to run while the
    // activation is pending, and well within the time that QTRY_COMPARE waits.
    const QByteArray scheduled = R"({"master_enable":true,"sender_id":")" + videoSender.toUtf8()
        + R"(","activation":{"mode":"activate_scheduled_relative","requested_time":"0:300000000"}})";
    const HttpResponse reply = call("PATCH", receiverPath(videoReceiver, "staged"), scheduled);
    // 202 rather than 200: the request is accepted but has not taken effect. The reply already
    // names the time at which it will.
    QCOMPARE(reply.status, 202);
    const QJsonObject staged = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(staged.value("activation")["mode"].toString(),
             QStringLiteral("activate_scheduled_relative"));
    QVERIFY(TaiTime::parse(staged.value("activation")["activation_time"].toString()));
    QCOMPARE(document(receiverPath(videoReceiver, "active")).value("master_enable").toBool(),
             false);

    // While an activation is pending, another PATCH gets 423 and must not alter what is staged for
    // it.
    const HttpResponse locked
        = call("PATCH", receiverPath(videoReceiver, "staged"), R"({"master_enable":false})");
    QCOMPARE(locked.status, 423);
    QCOMPARE(QJsonDocument::fromJson(locked.body).object().value("code").toInt(), 423);

    // Polls while the event loop runs; a plain QCOMPARE would never let the activation's timer
    // fire.
    QTRY_COMPARE(document(receiverPath(videoReceiver, "active")).value("sender_id").toString(),
                 videoSender);
    // Once carried out, the activation moves over: the active resource keeps the mode that brought
    // it about, and the staged one is back at null and no longer locked.
    QCOMPARE(document(receiverPath(videoReceiver, "active")).value("activation")["mode"].toString(),
             QStringLiteral("activate_scheduled_relative"));
    QVERIFY(document(receiverPath(videoReceiver, "staged")).value("activation")["mode"].isNull());
    QCOMPARE(model->find(ResourceKind::Receiver, videoReceiver, base)
                 .value("subscription")["active"]
                 .toBool(),
             true);

    // A time already past activates at the next turn of the event loop.
    QCOMPARE(
        call(
            "PATCH", receiverPath(videoReceiver, "staged"),
            R"({"master_enable":false,"activation":{"mode":"activate_scheduled_absolute","requested_time":"1:0"}})")
            .status,
        202);
    // The 202 above came before the change, so this has to wait for the event loop as well. "1:0"
    // is one second after the epoch, long past.
    QTRY_COMPARE(document(receiverPath(videoReceiver, "active")).value("master_enable").toBool(),
                 false);
}

// The requested time is 9223372035999999999 ns, just under 2^63 (9223372036854775808), so adding
// the present time to it passes the range of a signed 64-bit count. The request must still be
// accepted and stay pending.
void tst_ConnectionApi::cancelledActivationUnlocks()
{
    // As far ahead as the time format allows.
    QCOMPARE(
        call(
            "PATCH", receiverPath(videoReceiver, "staged"),
            R"({"master_enable":true,"activation":{"mode":"activate_scheduled_relative","requested_time":"9223372035:999999999"}})")
            .status,
        202);
    // A null mode is the one change that a pending activation lets through; it is answered with
    // 200 and clears the activation time too.
    const HttpResponse cancel
        = call("PATCH", receiverPath(videoReceiver, "staged"), R"({"activation":{"mode":null}})");
    QCOMPARE(cancel.status, 200);
    const QJsonObject activation
        = QJsonDocument::fromJson(cancel.body).object().value("activation").toObject();
    QVERIFY(activation.value("mode").isNull());
    QVERIFY(activation.value("activation_time").isNull());
    // Without an activation this only stages. Getting 200 instead of 423 proves that the lock is
    // gone.
    QCOMPARE(
        call("PATCH", receiverPath(videoReceiver, "staged"), R"({"master_enable":false})").status,
        200);
    // Neither the cancelled master_enable nor anything staged since has reached the active
    // resource.
    QCOMPARE(document(receiverPath(videoReceiver, "active")).value("master_enable").toBool(),
             false);
}

// Moves the sender to another group and port, then back to "auto", and last tries a source address
// that the node does not have.
void tst_ConnectionApi::senderPatchMovesTheStream()
{
    const QString path = QStringLiteral("single/senders/%1/staged").arg(videoSender);
    const QString versionBefore
        = model->find(ResourceKind::Sender, videoSender, base).value("version").toString();
    QVERIFY(api->transportFile(videoSender).contains("\r\no=- "));

    QCOMPARE(
        call(
            "PATCH", path,
            immediately(
                R"("transport_params":[{"destination_ip":"239.20.30.40","destination_port":5010}])"))
            .status,
        200);
    const QByteArray sdp = api->transportFile(videoSender);
    // The c= line must directly follow its m= line, as it belongs to that media section; /64 is
    // the multicast TTL.
    QVERIFY2(sdp.contains("\r\nm=video 5010 RTP/AVP 96\r\nc=IN IP4 239.20.30.40/64\r\n"),
             sdp.constData());
    QVERIFY(sdp.contains("a=source-filter: incl IN IP4 239.20.30.40 "
                         + model->mediaInterfaceIp().toUtf8()));
    // Versions are compared as numbers, since as text "1:9" would sort after "1:10".
    QVERIFY(TaiTime::parse(
                model->find(ResourceKind::Sender, videoSender, base).value("version").toString())
                ->totalNanoseconds()
            > TaiTime::parse(versionBefore)->totalNanoseconds());

    // "auto" stays staged and resolves in the active parameters.
    QCOMPARE(call("PATCH", path, immediately(R"("transport_params":[{"destination_ip":"auto"}])"))
                 .status,
             200);
    QCOMPARE(document(QStringLiteral("single/senders/%1/staged").arg(videoSender))
                 .value("transport_params")[0]["destination_ip"]
                 .toString(),
             QStringLiteral("auto"));
    // Staged keeps what the client asked for, active holds what is really used: here the sender's
    // default group.
    QCOMPARE(document(QStringLiteral("single/senders/%1/active").arg(videoSender))
                 .value("transport_params")[0]["destination_ip"]
                 .toString(),
             model->defaultGroup(videoSender));

    QCOMPARE(call("PATCH", path, immediately(R"("transport_params":[{"source_ip":"192.0.2.1"}])"))
                 .status,
             400);
}

// Sends three entries in one request: a valid one, an id that no receiver has, and one with an
// unknown member. The request as a whole succeeds, and each entry gets its own code in the order
// sent.
void tst_ConnectionApi::bulkStagesEachReceiver()
{
    const QString audioReceiver = first(ResourceKind::Receiver, MediaProfile::Format::Audio);
    const QByteArray body = "[{\"id\":\"" + videoReceiver.toUtf8()
        + "\",\"params\":" + connectBody(videoSender) + "},{\"id\":\""
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8()
        + "\",\"params\":{}},{\"id\":\"" + audioReceiver.toUtf8() + "\",\"params\":{\"bogus\":1}}]";
    const HttpResponse reply = call("POST", QStringLiteral("bulk/receivers"), body);
    QCOMPARE(reply.status, 200);
    const QJsonArray results = QJsonDocument::fromJson(reply.body).array();
    QCOMPARE(results.size(), 3);
    QCOMPARE(results.at(0)["code"].toInt(), 200);
    QCOMPARE(results.at(1)["code"].toInt(), 404);
    QCOMPARE(results.at(2)["code"].toInt(), 400);
    // The first receiver is connected although the two entries after it failed, so a bulk request
    // is not all or nothing.
    QCOMPARE(document(receiverPath(videoReceiver, "active")).value("sender_id").toString(),
             videoSender);
}

QTEST_MAIN(tst_ConnectionApi)
#include "tst_connectionapi.moc"
