/*
 * Runs NmosClient's connection operations against a FakeNode on loopback: fetching a sender's SDP,
 * activating a sender, staging and disabling receivers singly or in bulk, and reading back what a
 * receiver runs. A test first sets the node's answers, then calls the client, then compares the
 * result, the error text and the requests that arrived. Most tests take their rows from the
 * function of the same name ending in _data. Texts such as "unchanged" and "earlier" are put into
 * an out-parameter before the call, so a row can demand that the call left it alone.
 */
#include "nmos/nmosclient.h"

#include "support/fakenode.h"
#include "support/freeport.h"
#include "support/logcapture.h"
#include "support/nodefixture.h"
#include "support/schemacheck.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

// Both ids and the SDP text below are written out again inside the literal JSON of
// bodiesAsSent_data() and bulkStage_data(), so a change here has to be made there too.
const QString senderId = QStringLiteral("5e000000-0000-4000-8000-000000000001");
const QString receiverId = QStringLiteral("ec000000-0000-4000-8000-000000000002");
const QByteArray sdpText = "v=0\r\no=- 1441704616 0 IN IP4 192.0.2.10\r\ns=Cam1\r\nt=0 0\r\n";

// The address given replaces only the one the sender's node is controlled at; the manifest URL
// keeps pointing at the fake node's own address.
NmosClient::SenderInfo senderOn(const FakeNode &node, const QString &address = {})
{
    NmosClient::SenderInfo sender;
    sender.id = senderId;
    sender.label = QStringLiteral("Cam1");
    sender.manifestHref = node.url(manifestPath(senderId));
    sender.address = address.isEmpty() ? node.address() : address;
    return sender;
}

// Takes a plain address instead of a FakeNode, so a test can name a place where nothing listens.
// No connectionApi is set, so the client falls back to this address unless a test fills it in.
NmosClient::ReceiverInfo receiverOn(const QString &address)
{
    NmosClient::ReceiverInfo receiver;
    receiver.id = receiverId;
    receiver.label = QStringLiteral("Mon1");
    receiver.address = address;
    return receiver;
}

// Method and path as requestLines() gives them. These constants use the ids above while they are
// initialised, which works because objects in one source file are initialised in the order they
// are declared; keep them below.
const QByteArray manifestGet = "GET " + manifestPath(senderId);
const QByteArray senderPatch = "PATCH " + stagedPath("senders", senderId);
const QByteArray receiverPatch = "PATCH " + stagedPath("receivers", receiverId);

// The content type is that of an SDP even for an error status, so a row with 404 or 302 fails by
// its status and not by its type.
HttpResponse sdpResponse(const QByteArray &body = sdpText, int status = 200)
{
    return HttpResponse::text(body, status, "application/sdp");
}

// Tells whether a file was opened or read, through Linux inotify.
class FileOpenWatch
{
public:
    explicit FileOpenWatch(const QString &path)
    {
#ifdef Q_OS_LINUX
        // Non-blocking, because touched() reads until nothing is left and would otherwise hang
        // once the queue is empty.
        fd = inotify_init1(IN_NONBLOCK);
        if (fd >= 0)
            inotify_add_watch(fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
#else
        Q_UNUSED(path)
#endif
    }
    ~FileOpenWatch()
    {
#ifdef Q_OS_LINUX
        if (fd >= 0)
            close(fd);
#endif
    }
    // A copy would hold the same descriptor, and both destructors would close it.
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;

    bool works() const
    {
        return fd >= 0;
    }
    // True when the file was opened or read since the last call.
    bool touched()
    {
#ifdef Q_OS_LINUX
        char events[4096];
        bool any = false;
        // One read takes as many waiting events as fit the buffer, and the loop ends when a read
        // finds none. Emptying the queue matters: an event left behind would make the next call
        // report an old access as a new one.
        while (read(fd, events, sizeof events) > 0)
            any = true;
        return any;
#else
        return false;
#endif
    }

private:
    // Stays -1 outside Linux or when inotify cannot be started, which is what works() tests.
    int fd = -1;
};

} // namespace

class tst_ConnectionOperations : public QObject
{
    Q_OBJECT

private slots:
    void fetchSenderSdp_data();
    void fetchSenderSdp();
    void manifestOutsideHttpIsNeverRead();

    void patchReceiverSequence_data();
    void patchReceiverSequence();
    void disableReceiver_data();
    void disableReceiver();

    void bodiesAsSent_data();
    void bodiesAsSent();

    void fetchReceiverActiveSdp_data();
    void fetchReceiverActiveSdp();
    void stagedAgainstActive_data();
    void stagedAgainstActive();

    void connectionApiBase_data();
    void connectionApiBase();

    void bulkStage_data();
    void bulkStage();

    void ipv6NodeAddress_data();
    void ipv6NodeAddress();

    void idIsOneEncodedPathSegment_data();
    void idIsOneEncodedPathSegment();
};

void tst_ConnectionOperations::fetchSenderSdp_data()
{
    QTest::addColumn<QString>("href"); // %1: the fake node's address and the manifest path
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("expectedSdp"); // "unchanged": false, out-parameter untouched
    QTest::addColumn<int>("expectedRequests");

    const QString sdp = QString::fromUtf8(sdpText);
    QTest::newRow("ok") << "http://%1" << sdpResponse() << sdp << 1;
    // URL schemes are compared without regard to case, so HTTP is as good as http.
    QTest::newRow("upper_case_scheme") << "HTTP://%1" << sdpResponse() << sdp << 1;
    // The two bytes c3 9c are one character in UTF-8, U+00DC, so the body must be decoded as UTF-8
    // and not byte by byte.
    QTest::newRow("utf8") << "http://%1" << sdpResponse("v=0\r\ns=Kamera \xc3\x9c\r\n")
                          << QStringLiteral("v=0\r\ns=Kamera \u00dc\r\n") << 1;
    // Only an SDP is taken: any other page, or one too large, is as good as none.
    QTest::newRow("error_html_page")
        << "http://%1" << HttpResponse::text("<html><body>v=0</body></html>", 200, "text/html")
        << "unchanged" << 1;
    // The filler is 300 * 1024 = 307200 bytes, whose first two become "i=" without changing the
    // length; with the five bytes of the v=0 line that makes 307205. It begins like a proper SDP,
    // so only its size can get it refused.
    QTest::newRow("error_sdp_over_limit")
        << "http://%1" << sdpResponse("v=0\r\n" + QByteArray(300 * 1024, 'a').replace(0, 2, "i="))
        << "unchanged" << 1;
    QTest::newRow("error_empty_body") << "http://%1" << sdpResponse("") << "unchanged" << 1;
    QTest::newRow("error_404") << "http://%1" << sdpResponse("no", 404) << "unchanged" << 1;
    // A redirect counts as a failure, and the single request shows that the client asked nothing
    // further.
    QTest::newRow("error_redirect") << "http://%1" << sdpResponse("moved", 302) << "unchanged" << 1;
    // From here on the href itself is refused: zero requests means the node never heard from the
    // client, although it had a good SDP ready.
    QTest::newRow("error_ftp_scheme") << "ftp://%1" << sdpResponse() << "unchanged" << 0;
    QTest::newRow("error_data_scheme")
        << "data:application/sdp,v=0" << sdpResponse() << "unchanged" << 0;
    QTest::newRow("error_qrc_scheme") << "qrc:/stream.sdp" << sdpResponse() << "unchanged" << 0;
    QTest::newRow("error_empty_href") << "" << sdpResponse() << "unchanged" << 0;
    // An href is read as a URL is written, not as an operator's typing would be guessed at.
    QTest::newRow("error_leading_blank") << " http://%1" << sdpResponse() << "unchanged" << 0;
    // Without its scheme this is a host and port with a path, a form in which node addresses are
    // given elsewhere but which is no URL.
    QTest::newRow("error_no_scheme") << "%1" << sdpResponse() << "unchanged" << 0;
    QTest::newRow("error_ip6_without_brackets")
        << "http://::ffff:%1" << sdpResponse() << "unchanged" << 0;
}

void tst_ConnectionOperations::fetchSenderSdp()
{
    QFETCH(QString, href);
    QFETCH(HttpResponse, response);
    QFETCH(QString, expectedSdp);
    QFETCH(int, expectedRequests);

    FakeNode node;
    node.respond("GET", manifestPath(senderId), response);
    NmosClient::SenderInfo sender = senderOn(node);
    // Rows without %1, such as the data and qrc ones, come out of arg() as they were written.
    sender.manifestHref = href.arg(node.address() + QString::fromUtf8(manifestPath(senderId)));

    NmosClient client;
    QString sdp = QStringLiteral("unchanged");
    // The marker decides the expected result as well: false goes with an untouched SDP, true with
    // a replaced one.
    QCOMPARE(client.fetchSenderSdp(sender, sdp), expectedSdp != QLatin1String("unchanged"));
    QCOMPARE(sdp, expectedSdp);
    QCOMPARE(node.requests().size(), expectedRequests);
}

// A node names a local file as its sender's manifest: the file must not be opened, let alone
// sent to the receiver as an SDP.
void tst_ConnectionOperations::manifestOutsideHttpIsNeverRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("secret.txt"));
    QFile secret(path);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("v=0\r\ns=not a manifest\r\n");
    secret.close();

    FileOpenWatch watch(path);
    if (!watch.works())
        QSKIP("needs inotify to see file opens");
    // This open proves that the watch notices one, and checking it with touched() also empties the
    // queue, so the later check sees only what the client did. Without it, a watch that reports
    // nothing would let the test pass.
    QFile(path).open(QIODevice::ReadOnly);
    QVERIFY2(watch.touched(), "the watch must see an open");

    FakeNode node;
    // Both PATCH requests would succeed, so only the missing SDP can be what stops the operation.
    node.respondJson("PATCH", stagedPath("senders", senderId), "{}");
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}");
    NmosClient::SenderInfo sender = senderOn(node);
    sender.manifestHref = QUrl::fromLocalFile(path).toString();

    NmosClient client;
    QString error;
    QVERIFY(!client.patchReceiver(sender, receiverOn(node.address()), &error));
    // The text has no host and port in front, unlike in patchReceiverSequence_data(), where the
    // manifest was really asked for over HTTP.
    QCOMPARE(error, QStringLiteral("Failed to fetch Sender SDP."));
    QVERIFY(!watch.touched());
    // The sender is still activated, as after any manifest that could not be read, but no PATCH
    // reaches the receiver.
    QCOMPARE(node.requestLines(), QList<QByteArray>({senderPatch}));
}

void tst_ConnectionOperations::patchReceiverSequence_data()
{
    QTest::addColumn<QList<HttpResponse>>("manifest"); // answers in turn
    QTest::addColumn<int>("activationStatus");
    QTest::addColumn<int>("receiverStatus");
    QTest::addColumn<QString>("expectedError"); // regular expression; "earlier": untouched
    QTest::addColumn<QList<QByteArray>>("expectedRequests");

    const QList<HttpResponse> readable {sdpResponse()};
    // Plays a sender whose manifest can be read only once it is active: the first GET gets 404,
    // the second the SDP.
    const QList<HttpResponse> afterActivation {sdpResponse("", 404), sdpResponse()};
    const QList<HttpResponse> never {sdpResponse("", 404)};

    // When the manifest can be read at once, the sender is not patched at all, since activation
    // serves only to make the manifest available.
    QTest::newRow("manifest_answers")
        << readable << 200 << 200 << "earlier" << QList<QByteArray> {manifestGet, receiverPatch};
    // A receiver may answer 202 instead of 200, and both count as success.
    QTest::newRow("receiver_202") << readable << 200 << 202 << "earlier"
                                  << QList<QByteArray> {manifestGet, receiverPatch};
    // The full detour in order: a GET that fails, the sender's activation, a second GET that
    // works, and the receiver's PATCH with the SDP from it.
    QTest::newRow("manifest_after_activation")
        << afterActivation << 200 << 200 << "earlier"
        << QList<QByteArray> {manifestGet, senderPatch, manifestGet, receiverPatch};
    // A refused activation ends the operation: the manifest is not asked for again, and the error
    // speaks of the missing SDP, not of status 400.
    QTest::newRow("error_activation_refused")
        << never << 400 << 200 << "^127\\.0\\.0\\.1:\\d+: Failed to fetch Sender SDP\\.$"
        << QList<QByteArray> {manifestGet, senderPatch};
    QTest::newRow("error_activation_redirected")
        << never << 301 << 200 << "^127\\.0\\.0\\.1:\\d+: Failed to fetch Sender SDP\\.$"
        << QList<QByteArray> {manifestGet, senderPatch};
    // Here the activation succeeds, so the manifest is tried a second time; that being the last
    // attempt, the receiver is left alone.
    QTest::newRow("error_manifest_never_readable")
        << never << 200 << 200 << "^127\\.0\\.0\\.1:\\d+: Failed to fetch Sender SDP\\.$"
        << QList<QByteArray> {manifestGet, senderPatch, manifestGet};
    // An empty manifest with status 200 is treated like an unreadable one and leads to activation
    // and a second GET as well.
    QTest::newRow("error_manifest_empty")
        << QList<HttpResponse> {sdpResponse("")} << 200 << 200
        << "^127\\.0\\.0\\.1:\\d+: Failed to fetch Sender SDP\\.$"
        << QList<QByteArray> {manifestGet, senderPatch, manifestGet};
    // With the SDP in hand the failure is the receiver's own, so its status is reported, and the
    // PATCH is not repeated.
    QTest::newRow("error_receiver_400")
        << readable << 200 << 400 << "^127\\.0\\.0\\.1:\\d+: HTTP status 400$"
        << QList<QByteArray> {manifestGet, receiverPatch};
    QTest::newRow("error_receiver_301")
        << readable << 200 << 301 << "^127\\.0\\.0\\.1:\\d+: HTTP status 301$"
        << QList<QByteArray> {manifestGet, receiverPatch};
}

void tst_ConnectionOperations::patchReceiverSequence()
{
    QFETCH(QList<HttpResponse>, manifest);
    QFETCH(int, activationStatus);
    QFETCH(int, receiverStatus);
    QFETCH(QString, expectedError);
    QFETCH(QList<QByteArray>, expectedRequests);

    FakeNode node;
    node.respondInTurn("GET", manifestPath(senderId), manifest);
    node.respondJson("PATCH", stagedPath("senders", senderId), "{}", activationStatus);
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}", receiverStatus);

    NmosClient client;
    QString error = QStringLiteral("earlier");
    const bool patched = client.patchReceiver(senderOn(node), receiverOn(node.address()), &error);
    QCOMPARE(patched, expectedError == QLatin1String("earlier"));
    // For rows that succeed the pattern is the plain word earlier, which finds itself in the text
    // the call did not touch.
    QVERIFY2(QRegularExpression(expectedError).match(error).hasMatch(), qPrintable(error));
    QCOMPARE(node.requestLines(), expectedRequests);
}

void tst_ConnectionOperations::disableReceiver_data()
{
    QTest::addColumn<int>("status"); // 0: nothing listens
    QTest::addColumn<QString>("expectedError"); // regular expression; "earlier": untouched

    QTest::newRow("ok_200") << 200 << "earlier";
    QTest::newRow("error_500") << 500 << "^127\\.0\\.0\\.1:\\d+: HTTP status 500$";
    QTest::newRow("error_302") << 302 << "^127\\.0\\.0\\.1:\\d+: HTTP status 302$";
    // The words before refused come from the network layer and may vary, so the pattern leaves
    // them open.
    QTest::newRow("error_nothing_listens") << 0 << "^127\\.0\\.0\\.1:\\d+: .*refused";
}

void tst_ConnectionOperations::disableReceiver()
{
    QFETCH(int, status);
    QFETCH(QString, expectedError);

    FakeNode node;
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}", status);
    // Status 0 turns the receiver to a port nobody listens on; the fake node still runs but is not
    // asked.
    const QString address
        = status == 0 ? QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort()) : node.address();
    NmosClient client;
    QString error = QStringLiteral("earlier");
    QCOMPARE(client.disableReceiver(receiverOn(address), &error),
             expectedError == QLatin1String("earlier"));
    QVERIFY2(QRegularExpression(expectedError).match(error).hasMatch(), qPrintable(error));
}

void tst_ConnectionOperations::bodiesAsSent_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("expectedLine");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<QString>("schema");

    // The bodies are compared byte for byte. Qt writes the members of a JSON object sorted by name
    // and, in compact form, without blanks, so the literals have to follow that order.
    QTest::newRow("sender_activation")
        << "activate" << senderPatch
        << QByteArray(R"({"activation":{"mode":"activate_immediate"},"master_enable":true})")
        << is05Schema("sender-stage-schema.json");
    // The SDP's line breaks travel escaped inside the JSON string, otherwise unchanged.
    QTest::newRow("receiver_patch")
        << "patch" << receiverPatch
        << QByteArray(R"({"activation":{"mode":"activate_immediate","requested_time":null},)"
                      R"("master_enable":true,"sender_id":"5e000000-0000-4000-8000-000000000001",)"
                      R"("transport_file":{"data":"v=0\r\no=- 1441704616 0 IN IP4 192.0.2.10\r\n)"
                      R"(s=Cam1\r\nt=0 0\r\n","type":"application/sdp"}})")
        << is05Schema("receiver-stage-schema.json");
    // The sender id and both parts of the transport file are sent as null instead of being left
    // out, since a PATCH leaves members it does not name as they were.
    QTest::newRow("receiver_disable")
        << "disable" << receiverPatch
        << QByteArray(R"({"activation":{"mode":"activate_immediate","requested_time":null},)"
                      R"("master_enable":false,"sender_id":null,)"
                      R"("transport_file":{"data":null,"type":null}})")
        << is05Schema("receiver-stage-schema.json");
    // The params of the entry are the same object the receiver_patch row sends, wrapped together
    // with the receiver's id in an array.
    QTest::newRow("bulk_receivers")
        << "bulk" << QByteArray("POST ") + connectionApiPath + "/bulk/receivers"
        << QByteArray(R"([{"id":"ec000000-0000-4000-8000-000000000002","params":)"
                      R"({"activation":{"mode":"activate_immediate","requested_time":null},)"
                      R"("master_enable":true,"sender_id":"5e000000-0000-4000-8000-000000000001",)"
                      R"("transport_file":{"data":"v=0\r\no=- 1441704616 0 IN IP4 192.0.2.10\r\n)"
                      R"(s=Cam1\r\nt=0 0\r\n","type":"application/sdp"}}}])")
        << is05Schema("bulk-receiver-post-schema.json");
}

void tst_ConnectionOperations::bodiesAsSent()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, expectedLine);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QString, schema);

    FakeNode node;
    // The node answers the requests of all four operations, so the branches below can share one
    // setup.
    node.respond("GET", manifestPath(senderId), sdpResponse());
    node.respondJson("PATCH", stagedPath("senders", senderId), "{}");
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}");
    node.respondJson("POST", QByteArray(connectionApiPath) + "/bulk/receivers",
                     R"([{"id":"ec000000-0000-4000-8000-000000000002","code":200}])");
    NmosClient client;
    QString error;
    if (operation == QLatin1String("activate")) {
        QVERIFY(client.activateSender(senderOn(node), &error));
    } else if (operation == QLatin1String("bulk")) {
        QJsonObject params;
        // Builds the body a single PATCH would carry, for which it has to fetch the sender's
        // manifest first; the bulk request then takes it as the receiver's params.
        QVERIFY(client.receiverPatchBody(senderOn(node), params, &error));
        QHash<QString, QString> failures;
        bool unsupported = false;
        QVERIFY(client.bulkStageReceivers(receiverOn(node.address()), {{receiverId, params}},
                                          &failures, &error, &unsupported));
        QVERIFY(failures.isEmpty());
    } else if (operation == QLatin1String("patch")) {
        QVERIFY(client.patchReceiver(senderOn(node), receiverOn(node.address()), &error));
    } else {
        QVERIFY(client.disableReceiver(receiverOn(node.address()), &error));
    }

    // Patching and bulk staging fetch the manifest before they send their body, so the request to
    // look at is the last one.
    const HttpRequest &request = node.requests().last();
    QCOMPARE(request.method + ' ' + request.target, expectedLine);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(request.body, expectedBody);
    // The literal shows what is sent, the schema whether IS-05 permits it; an expected text that
    // is itself wrong would pass the comparison above but not this.
    const QString errors = schemaErrors(request.body, schema);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
}

void tst_ConnectionOperations::fetchReceiverActiveSdp_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<QString>("expectedSdp"); // "unchanged": false, out-parameter untouched
    QTest::addColumn<int>("expectedWarnings");

    QTest::newRow("sdp_string") << HttpResponse::json(stagedReceiver(senderId, sdpText))
                                << QString::fromUtf8(sdpText) << 0;
    // An object without a transport file is a valid answer with nothing to show: the call succeeds
    // and the SDP becomes empty. The row with null data below is a failure instead.
    QTest::newRow("missing_transport_file")
        << HttpResponse::json(R"({"master_enable":true})") << "" << 0;
    // A number in place of the text is read as an empty string and does not fail the call.
    QTest::newRow("data_not_a_string")
        << HttpResponse::json(R"({"transport_file":{"data":5,"type":"application/sdp"}})") << ""
        << 0;
    QTest::newRow("error_null_data")
        << HttpResponse::json(stagedReceiver({}, {})) << "unchanged" << 0;
    QTest::newRow("error_body_array") << HttpResponse::json("[]") << "unchanged" << 0;
    QTest::newRow("error_body_not_json") << HttpResponse::text("<html/>") << "unchanged" << 0;
    // An object with no members at all is a failure, unlike the one above that lacks only the
    // transport file.
    QTest::newRow("error_empty_object") << HttpResponse::json("{}") << "unchanged" << 0;
    // Of these failures only the HTTP status is logged; an answer that arrives but cannot be used
    // fails without a warning.
    QTest::newRow("error_404") << HttpResponse::json("{}", 404) << "unchanged" << 1;
}

void tst_ConnectionOperations::fetchReceiverActiveSdp()
{
    QFETCH(HttpResponse, response);
    QFETCH(QString, expectedSdp);
    QFETCH(int, expectedWarnings);

    FakeNode node;
    node.respond("GET", activePath("receivers", receiverId), response);
    NmosClient client;
    // Has to exist before the call, so that a warning logged during it is caught.
    LogCapture log;
    QString sdp = QStringLiteral("unchanged");
    QCOMPARE(client.fetchReceiverActiveSdp(receiverOn(node.address()), sdp),
             expectedSdp != QLatin1String("unchanged"));
    QCOMPARE(sdp, expectedSdp);
    const QStringList warnings = log.messages(QtWarningMsg);
    QCOMPARE(warnings.size(), expectedWarnings);
    for (const QString &warning : warnings)
        QVERIFY2(warning.startsWith(QLatin1String("Unable to connect:")), qPrintable(warning));
}

void tst_ConnectionOperations::stagedAgainstActive_data()
{
    QTest::addColumn<QByteArray>("staged");
    QTest::addColumn<bool>("expectedDiffers");

    const QString otherSender = QStringLiteral("5e000000-0000-4000-8000-000000000009");
    // The active side in stagedAgainstActive() has this same sender and SDP, so each row below
    // differs from it in what its name says.
    QTest::newRow("same") << stagedReceiver(senderId, sdpText) << false;
    // The SDP is the same, so the sender id alone is enough to make the two differ; the next row
    // shows the same for the SDP.
    QTest::newRow("other_sender") << stagedReceiver(otherSender, sdpText) << true;
    QTest::newRow("other_transport_file")
        << stagedReceiver(senderId, QStringLiteral("v=0\r\ns=Other\r\n")) << true;
    QTest::newRow("disabled") << stagedReceiver({}, {}) << true;
    // What cannot be read is no news of something else staged.
    QTest::newRow("staged_unreadable") << QByteArray("not json") << false;
}

// Show SDP shows what a receiver runs and says when another controller staged something else.
void tst_ConnectionOperations::stagedAgainstActive()
{
    QFETCH(QByteArray, staged);
    QFETCH(bool, expectedDiffers);

    FakeNode node;
    node.respondJson("GET", activePath("receivers", receiverId), stagedReceiver(senderId, sdpText));
    node.respondJson("GET", stagedPath("receivers", receiverId), staged);
    NmosClient client;
    QString sdp;
    // Starts as the opposite of what is expected, so the test passes only if the call really
    // writes its answer.
    bool differs = !expectedDiffers;
    // Succeeds even when the staged answer cannot be read: that costs only the comparison, not the
    // SDP the receiver runs.
    QVERIFY(client.fetchReceiverActiveSdp(receiverOn(node.address()), sdp, &differs));
    QCOMPARE(sdp, QString::fromUtf8(sdpText));
    QCOMPARE(differs, expectedDiffers);
}

void tst_ConnectionOperations::connectionApiBase_data()
{
    QTest::addColumn<QString>("connectionApi"); // %1: the fake node's address; empty: none
    QTest::addColumn<QByteArray>("expectedLine"); // empty: nothing sent
    QTest::addColumn<QString>("expectedError"); // regular expression; "earlier": untouched

    // Differs from receiverPatch only in the version, so it shows whether the version of the href
    // is kept.
    const QByteArray v10
        = "PATCH /x-nmos/connection/v1.0/single/receivers/" + receiverId.toUtf8() + "/staged";
    // Without an href the request goes to the node address under v1.1, the path receiverPatch has.
    QTest::newRow("node_address_fallback") << "" << receiverPatch << "earlier";
    QTest::newRow("href_with_slash")
        << "http://%1/x-nmos/connection/v1.1/" << receiverPatch << "earlier";
    QTest::newRow("href_without_slash")
        << "http://%1/x-nmos/connection/v1.1" << receiverPatch << "earlier";
    QTest::newRow("v1_0_device") << "http://%1/x-nmos/connection/v1.0/" << v10 << "earlier";
    QTest::newRow("href_query_left_out")
        << "http://%1/x-nmos/connection/v1.1?a=b#c" << receiverPatch << "earlier";
    // A wrong href is an error of its own: the request is not sent to the node address instead,
    // and the text quotes the href.
    QTest::newRow("error_ftp_href")
        << "ftp://%1/x-nmos/connection/v1.1/" << QByteArray()
        << "^The device's Connection API \"ftp://.*\" is not an http or https URL$";
    QTest::newRow("error_file_href")
        << "file:///x-nmos/connection/v1.1/" << QByteArray()
        << "^The device's Connection API \"file:///x-nmos/connection/v1.1/\" is not an http or "
           "https URL$";
}

// A device is controlled where its controls say; the failure names where the request went,
// not the node.
void tst_ConnectionOperations::connectionApiBase()
{
    QFETCH(QString, connectionApi);
    QFETCH(QByteArray, expectedLine);
    QFETCH(QString, expectedError);

    FakeNode node;
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}");
    node.respondJson("PATCH",
                     "/x-nmos/connection/v1.0/single/receivers/" + receiverId.toUtf8() + "/staged",
                     "{}");
    // An address from a range reserved for documentation, so a client that used the node address
    // in place of the href would miss the fake node and fail the test.
    NmosClient::ReceiverInfo receiver = receiverOn(QStringLiteral("192.0.2.1:9"));
    receiver.connectionApi = connectionApi.arg(node.address());
    // Only the fallback row has no href, and it needs a node address that can be reached.
    if (connectionApi.isEmpty())
        receiver.address = node.address();
    NmosClient client;
    QString error = QStringLiteral("earlier");
    QCOMPARE(client.disableReceiver(receiver, &error), expectedError == QLatin1String("earlier"));
    QVERIFY2(QRegularExpression(expectedError).match(error).hasMatch(), qPrintable(error));
    QCOMPARE(node.requestLines(),
             expectedLine.isEmpty() ? QList<QByteArray>() : QList<QByteArray> {expectedLine});

    // Elsewhere than the node: the text names the API's host and port.
    FakeNode api;
    api.respondJson("PATCH", stagedPath("receivers", receiverId), "{}", 404);
    receiver.connectionApi = api.url(connectionApiPath);
    QVERIFY(!client.disableReceiver(receiver, &error));
    QCOMPARE(error, api.address() + QStringLiteral(": HTTP status 404"));
}

void tst_ConnectionOperations::bulkStage_data()
{
    QTest::addColumn<HttpResponse>("base"); // the answer to a GET of the API's base
    QTest::addColumn<HttpResponse>("answer"); // to the POST of /bulk/receivers
    QTest::addColumn<bool>("expectedOffered");
    QTest::addColumn<bool>("expectedDone");
    QTest::addColumn<bool>("expectedUnsupported");
    // By receiver, "ok" or a regular expression of its failure; or of the whole request's.
    QTest::addColumn<QStringList>("expectedOutcome");

    // The listing of the API's base; offersBulk() goes by whether it names bulk/.
    const HttpResponse listed = HttpResponse::json(R"(["bulk/","single/"])");
    const QByteArray bothOk = R"([{"id":"ec000000-0000-4000-8000-000000000002","code":200},)"
                              R"({"id":"ec000000-0000-4000-8000-000000000003","code":200}])";
    QTest::newRow("both_staged") << listed << HttpResponse::json(bothOk) << true << true << false
                                 << QStringList {"ok", "ok"};
    // The request as a whole is done although one receiver refused: that failure is filed under
    // the receiver's id, made from the code and error of its entry, and a null debug adds nothing.
    QTest::newRow("one_refused")
        << listed
        << HttpResponse::json(R"([{"id":"ec000000-0000-4000-8000-000000000002","code":200},)"
                              R"({"id":"ec000000-0000-4000-8000-000000000003","code":400,)"
                              R"("error":"Invalid transport file","debug":null}])")
        << true << true << false
        << QStringList {"ok", "^127\\.0\\.0\\.1:\\d+: HTTP status 400: Invalid transport file$"};
    // A receiver the answer leaves out is counted as failed, so a gap is never taken for success.
    QTest::newRow("one_not_answered")
        << listed
        << HttpResponse::json(R"([{"id":"ec000000-0000-4000-8000-000000000002","code":200}])")
        << true << true << false
        << QStringList {"ok",
                        "^127\\.0\\.0\\.1:\\d+: The bulk answer says nothing of this receiver$"};
    // The base does not list bulk, yet the POST still goes out and succeeds: bulkStageReceivers()
    // does not check this itself, so a caller has to ask offersBulk() first.
    QTest::newRow("single_only_base")
        << HttpResponse::json(R"(["single/"])") << HttpResponse::json(bothOk) << false << true
        << false << QStringList {"ok", "ok"};
    // These three statuses say that the node has no bulk endpoint after all, although its base
    // lists one. They set unsupported, so a caller can tell this from a real failure; the empty
    // outcome leaves the error text unchecked.
    for (int status : {404, 405, 501})
        QTest::addRow("fallback_%d", status)
            << listed << HttpResponse::json(R"({"code":0})", status) << true << false << true
            << QStringList();
    // A 500 is a real failure of the bulk request: unsupported stays false, and the cause is in
    // the error text.
    QTest::newRow("error_500") << listed
                               << HttpResponse::json(R"({"code":500,"error":"Busy","debug":null})",
                                                     500)
                               << true << false << false
                               << QStringList {"^127\\.0\\.0\\.1:\\d+: HTTP status 500: Busy$"};
    QTest::newRow("error_not_an_array")
        << listed << HttpResponse::json("{}") << true << false << false
        << QStringList {"^127\\.0\\.0\\.1:\\d+: The bulk answer is not a JSON array$"};
}

void tst_ConnectionOperations::bulkStage()
{
    QFETCH(HttpResponse, base);
    QFETCH(HttpResponse, answer);
    QFETCH(bool, expectedOffered);
    QFETCH(bool, expectedDone);
    QFETCH(bool, expectedUnsupported);
    QFETCH(QStringList, expectedOutcome);

    FakeNode node;
    node.respond("GET", QByteArray(connectionApiPath) + '/', base);
    node.respond("POST", QByteArray(connectionApiPath) + "/bulk/receivers", answer);
    NmosClient client;
    const NmosClient::ReceiverInfo receiver = receiverOn(node.address());
    QCOMPARE(client.offersBulk(receiver), expectedOffered);

    const QStringList ids {receiverId, QStringLiteral("ec000000-0000-4000-8000-000000000003")};
    // The fake node's answer is fixed, so the content of the params does not affect the outcome
    // and a minimal object will do.
    const QJsonObject params {{"master_enable", false}};
    QHash<QString, QString> failures;
    QString error;
    bool unsupported = false;
    const bool done = client.bulkStageReceivers(
        receiver, {{ids.at(0), params}, {ids.at(1), params}}, &failures, &error, &unsupported);
    QCOMPARE(done, expectedDone);
    QCOMPARE(unsupported, expectedUnsupported);
    if (!done) {
        // When the whole request fails the cause is in error alone; no receiver gets an entry of
        // its own.
        QVERIFY(failures.isEmpty());
        if (!expectedOutcome.isEmpty())
            QVERIFY2(QRegularExpression(expectedOutcome.first()).match(error).hasMatch(),
                     qPrintable(error));
        return;
    }
    // Ids and expected outcomes run in step, the first being receiverId and the second the id
    // ending in 3.
    for (int i = 0; i < ids.size(); ++i) {
        if (expectedOutcome.at(i) == QLatin1String("ok"))
            QVERIFY2(!failures.contains(ids.at(i)), qPrintable(failures.value(ids.at(i))));
        else
            QVERIFY2(QRegularExpression(expectedOutcome.at(i))
                         .match(failures.value(ids.at(i)))
                         .hasMatch(),
                     qPrintable(failures.value(ids.at(i))));
    }
}

void tst_ConnectionOperations::ipv6NodeAddress_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("expectedLine");
    QTest::newRow("activate") << "activate" << senderPatch;
    QTest::newRow("patch") << "patch" << receiverPatch;
    QTest::newRow("disable") << "disable" << receiverPatch;
    // The test has no branch for this name; it is what the final else handles.
    QTest::newRow("active_sdp") << "active"
                                << "GET " + activePath("receivers", receiverId);
}

// Discovery lists IPv6 nodes as "[address]:port"; the Connection API must reach them as the
// Node API does. The IPv4-mapped form reaches the fake node on 127.0.0.1.
void tst_ConnectionOperations::ipv6NodeAddress()
{
    QFETCH(QString, operation);
    QFETCH(QByteArray, expectedLine);

    FakeNode node;
    node.respondJson("PATCH", stagedPath("senders", senderId), "{}");
    node.respondJson("PATCH", stagedPath("receivers", receiverId), "{}");
    node.respond("GET", manifestPath(senderId), sdpResponse());
    node.respondJson("GET", activePath("receivers", receiverId), stagedReceiver(senderId, sdpText));
    // Given to senderOn() this changes only where the sender is controlled; the manifest is still
    // fetched from the plain IPv4 address.
    const QString address = QStringLiteral("[::ffff:127.0.0.1]:%1").arg(node.port());

    NmosClient client;
    QString error;
    QString sdp;
    bool ok = false;
    if (operation == QLatin1String("activate"))
        ok = client.activateSender(senderOn(node, address), &error);
    else if (operation == QLatin1String("patch"))
        ok = client.patchReceiver(senderOn(node, address), receiverOn(address), &error);
    else if (operation == QLatin1String("disable"))
        ok = client.disableReceiver(receiverOn(address), &error);
    else
        ok = client.fetchReceiverActiveSdp(receiverOn(address), sdp);
    QVERIFY2(ok, qPrintable(error));
    // Patching fetches the manifest first, so the last line is compared, not the only one.
    QCOMPARE(node.requestLines().last(), expectedLine);
}

void tst_ConnectionOperations::idIsOneEncodedPathSegment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("expectedSegment");
    // Sent as written, the dots would climb out of the receivers path to another one. With each
    // slash as %2F there is a single segment left, in which the dots mean nothing.
    QTest::newRow("dot_segments") << "../../../../../admin/"
                                  << QByteArray("..%2F..%2F..%2F..%2F..%2Fadmin%2F");
    QTest::newRow("query") << "a?inject=1&" << QByteArray("a%3Finject%3D1%26");
    // An unencoded # would begin a fragment, which is not sent to a server, and the /staged after
    // it would be lost.
    QTest::newRow("fragment") << "a#frag" << QByteArray("a%23frag");
}

// An id that reaches an operation from elsewhere still names one staged endpoint and never
// another path, query or fragment.
void tst_ConnectionOperations::idIsOneEncodedPathSegment()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, expectedSegment);

    FakeNode node;
    NmosClient client;
    NmosClient::ReceiverInfo receiver = receiverOn(node.address());
    receiver.id = id;
    QString sdp;
    QString error;
    // The fake node has no answers set for these paths and the results are not looked at; what
    // counts is which paths were asked for.
    client.fetchReceiverActiveSdp(receiver, sdp);
    client.disableReceiver(receiver, &error);

    const QByteArray endpoint
        = QByteArray(connectionApiPath) + "/single/receivers/" + expectedSegment;
    // Reading uses the active endpoint and disabling the staged one, in the order of the two
    // calls, with the same encoded segment in both.
    QCOMPARE(node.requestLines(),
             QList<QByteArray>({"GET " + endpoint + "/active", "PATCH " + endpoint + "/staged"}));
}

QTEST_MAIN(tst_ConnectionOperations)
#include "tst_connectionoperations.moc"
