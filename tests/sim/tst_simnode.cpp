/*
 * Sends HTTP requests to simulated nodes over loopback and checks the status, headers and bodies
 * that come back. One healthy node, started in initTestCase(), is shared by the schema, bad
 * request and raw HTTP tests, and PATCHes made by one row stay in effect for later ones. Tests
 * that need a fault, a delay or another shape start their own node on the stack and pass it to
 * url(). Requests go through HttpExchange, or through a bare socket where the exact bytes or the
 * connection itself matter. The _data functions read ids and the port from the shared node, so it
 * must be running before they are called.
 */
#include "simnode.h"

#include "httpexchange.h"
#include "is05schemas.h"
#include "nodemodel.h"
#include "schemavalidator.h"
#include "support/schemacheck.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QUuid>
#include <QtTest>

#include <memory>

namespace {

// Both prefixes begin and end with a slash: url() puts them straight after the address, and the
// tests append names such as "self" directly.
const QString nodeApi = QStringLiteral("/x-nmos/node/v1.3/");
const QString connectionApi = QStringLiteral("/x-nmos/connection/v1.1/");

NodeConfig loopbackNode(FaultMode fault = FaultMode::None)
{
    NodeConfig config;
    config.label = QStringLiteral("studio-1");
    config.fault = fault;
    // Keeps a reply that is sent in small pieces from taking long.
    config.trickleIntervalMs = 1;
    return config;
}

// A fresh random UUID has the form of a real id but names none of the node's resources, so rows
// that use it test an unknown resource and not a badly written id.
QString unknownId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The whole reply to raw request bytes, for requests a well-behaved client cannot send;
// reads counts how many pieces it came in.
QByteArray rawExchange(quint16 port, const QByteArray &request, int *reads = nullptr)
{
    QTcpSocket socket;
    // QSignalSpy::wait() runs the event loop while it waits. A node living in this same thread
    // needs that to accept and answer; the socket's own waitFor functions would block it.
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!connected.wait(5000))
        return {};
    socket.write(request);
    QByteArray reply;
    int pieces = 0;
    // The five seconds apply to the gap between pieces, not to the whole reply, so a slow but
    // steady reply is read to its end. When nothing more comes, whatever has arrived so far is
    // returned, possibly an incomplete reply.
    while (readyRead.wait(5000)) {
        readyRead.clear();
        reply += socket.readAll();
        ++pieces;
        // The blank line must be in before the length is read: when the head comes in pieces,
        // "Content-Length: 1" could be the start of 1500. A reply without that header is read
        // until the wait runs out.
        const int headEnd = reply.indexOf("\r\n\r\n");
        const int lengthAt = reply.indexOf("Content-Length: ");
        if (headEnd < 0 || lengthAt < 0)
            continue;
        // The header name with its colon and space is 16 characters long. With "Content-Length:
        // 42" found at 17, the digits start at 33 and the line ends at 35, so 35 - 17 - 16 = 2
        // characters are taken, giving 42.
        const int length
            = reply.mid(lengthAt + 16, reply.indexOf('\r', lengthAt) - lengthAt - 16).toInt();
        // Head, the four bytes of the blank line, and body: with the head ending at 100 and a
        // length of 42, the reply is whole at 146 bytes.
        if (reply.size() >= headEnd + 4 + length)
            break;
    }
    if (reads)
        *reads = pieces;
    return reply;
}

} // namespace

// Lets FaultMode be a test data column in faultModes_data() and be fetched back with QFETCH. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(FaultMode)

// A simulated node as a client meets it over HTTP: every document validates against its
// AMWA schema, bad requests get the status and error body the APIs prescribe, and the
// node's fault and delay apply to every reply.
class tst_SimNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void documentsMatchSchemas_data();
    void documentsMatchSchemas();
    void transportFileIsSdp();
    void headHasHeadersOnly();
    void linksFollowTheHostHeader_data();
    void linksFollowTheHostHeader();

    void badRequests_data();
    void badRequests();
    void malformedHttpIsRejected();
    void closeAskedForClosesAfterReply();

    void faultModes_data();
    void faultModes();
    void connectionShapes_data();
    void connectionShapes();
    void nodeShapes();
    void trickleSendsByteByByte();
    void neverAnswerHoldsTheReply();
    void delayHoldsEveryReply();
    void nodeWithoutNodeApi();
    void groupHintsTieEachNumber();

private:
    // Without a target the URL is for the shared node; tests with their own node must pass it, or
    // they would test the healthy one.
    QUrl url(const QString &path, const SimNode *target = nullptr) const;
    QString first(ResourceKind kind, MediaProfile::Format format) const;

    QNetworkAccessManager manager;
    // Declared before node, so it is built first and destroyed last, and the shared node never
    // outlives it.
    SchemaValidator validator {is05SchemaDirectory()};
    std::unique_ptr<SimNode> node;
};

// address() supplies host and port together, so path follows directly and needs its leading slash.
// An empty path gives the bare base URL, which groupHintsTieEachNumber() uses.
QUrl tst_SimNode::url(const QString &path, const SimNode *target) const
{
    return QUrl(QStringLiteral("http://%1%2").arg((target ? target : node.get())->address(), path));
}

// Goes through the ids in the model's order and takes the first match. With no match the result is
// empty, and a path built from it would then name the whole collection instead of one resource.
QString tst_SimNode::first(ResourceKind kind, MediaProfile::Format format) const
{
    for (const QString &id : node->model().ids(kind)) {
        if (node->model().format(kind, id) == format)
            return id;
    }
    return {};
}

// Runs once, before the first _data function. If the start fails here, QtTest skips the test
// functions instead of letting each fail on its own.
void tst_SimNode::initTestCase()
{
    node = std::make_unique<SimNode>(loopbackNode(), validator);
    QString error;
    QVERIFY2(node->start(&error), qPrintable(error));
}

// Rows run in the order they are added, against the same node. The plain GETs come first, then the
// requests that change state, so receiver_active_connected reads what receiver_patch_immediate has
// just activated.
void tst_SimNode::documentsMatchSchemas_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("schema");

    using MediaProfile::Format;
    const QList<QPair<const char *, Format>> formats
        = {{"video", Format::Video}, {"audio", Format::Audio}, {"data", Format::Data}};
    const QList<QPair<const char *, ResourceKind>> kinds = {{"source", ResourceKind::Source},
                                                            {"flow", ResourceKind::Flow},
                                                            {"sender", ResourceKind::Sender},
                                                            {"receiver", ResourceKind::Receiver}};

    QTest::newRow("node_base") << QByteArray("GET") << nodeApi << QByteArray() << 200
                               << is04Schema("nodeapi-base.json");
    QTest::newRow("self") << QByteArray("GET") << nodeApi + "self" << QByteArray() << 200
                          << is04Schema("node.json");
    QTest::newRow("devices") << QByteArray("GET") << nodeApi + "devices/" << QByteArray() << 200
                             << is04Schema("devices.json");
    QTest::newRow("device") << QByteArray("GET")
                            << nodeApi + "devices/"
            + node->model().ids(ResourceKind::Device).first()
                            << QByteArray() << 200 << is04Schema("device.json");
    for (const auto &kind : kinds) {
        // The singular name yields the path and both schema names: "flow" gives the collection
        // "flows", checked against flows.json, and one document per format, checked against
        // flow.json. With four kinds and three formats the loop adds 16 rows.
        const QString collection = QLatin1String(kind.first) + QStringLiteral("s");
        QTest::newRow(qPrintable(collection))
            << QByteArray("GET") << nodeApi + collection + "/" << QByteArray() << 200
            << is04Schema(collection + ".json");
        for (const auto &format : formats) {
            // Looked up by format because video, audio and data resources carry different members;
            // a row per format tells which of them breaks its schema.
            const QString id = first(kind.second, format.second);
            QTest::addRow("%s_%s", kind.first, format.first)
                << QByteArray("GET") << nodeApi + collection + "/" + id << QByteArray() << 200
                << is04Schema(QLatin1String(kind.first) + ".json");
        }
    }
    QTest::newRow("node_error") << QByteArray("GET") << nodeApi + "senders/" + unknownId()
                                << QByteArray() << 404 << is04Schema("error.json");

    // These ids are fixed while the rows are built, so the PATCH rows and the GETs that follow
    // them address the same sender and receiver.
    const QString sender = first(ResourceKind::Sender, Format::Video);
    const QString receiver = first(ResourceKind::Receiver, Format::Video);
    const QString audioReceiver = first(ResourceKind::Receiver, Format::Audio);
    const QString senders = connectionApi + "single/senders/";
    const QString receivers = connectionApi + "single/receivers/";
    QTest::newRow("connection_base") << QByteArray("GET") << connectionApi << QByteArray() << 200
                                     << is05Schema("connectionapi-base.json");
    QTest::newRow("single") << QByteArray("GET") << connectionApi + "single/" << QByteArray() << 200
                            << is05Schema("connectionapi-single.json");
    QTest::newRow("bulk") << QByteArray("GET") << connectionApi + "bulk/" << QByteArray() << 200
                          << is05Schema("connectionapi-bulk.json");
    QTest::newRow("single_senders") << QByteArray("GET") << senders << QByteArray() << 200
                                    << is05Schema("sender-receiver-base.json");
    QTest::newRow("single_receivers") << QByteArray("GET") << receivers << QByteArray() << 200
                                      << is05Schema("sender-receiver-base.json");
    QTest::newRow("single_sender") << QByteArray("GET") << senders + sender + "/" << QByteArray()
                                   << 200 << is05Schema("connectionapi-sender.json");
    QTest::newRow("single_receiver")
        << QByteArray("GET") << receivers + receiver + "/" << QByteArray() << 200
        << is05Schema("connectionapi-receiver.json");
    for (const char *endpoint : {"sender", "receiver"}) {
        // qstrcmp compares the text; == on two const char pointers would compare addresses.
        const QString base
            = (qstrcmp(endpoint, "sender") == 0 ? senders + sender : receivers + receiver);
        QTest::addRow("%s_constraints", endpoint)
            << QByteArray("GET") << base + "/constraints" << QByteArray() << 200
            << is05Schema("constraints-schema.json");
        // Both views answer with the same document layout, so one response schema per endpoint
        // covers them.
        for (const char *state : {"staged", "active"}) {
            QTest::addRow("%s_%s", endpoint, state)
                << QByteArray("GET") << base + "/" + state << QByteArray() << 200
                << is05Schema(QLatin1String(endpoint) + "-response-schema.json");
        }
        QTest::addRow("%s_transporttype", endpoint)
            << QByteArray("GET") << base + "/transporttype" << QByteArray() << 200
            << is05Schema("transporttype-response-schema.json");
    }

    // Inside the raw strings \r\n stays as backslash sequences. They are JSON escapes, and become
    // the line ends of the SDP only when the node parses the body. The sender named is the node's
    // own video sender.
    const QByteArray connect
        = QStringLiteral(
              R"({"activation":{"mode":"activate_immediate","requested_time":null},"master_enable":true,)"
              R"("sender_id":"%1","transport_file":{"data":"v=0\r\no=- 1 1 IN IP4 10.0.0.1\r\ns=x\r\nt=0 0\r\n)"
              R"(m=video 5004 RTP/AVP 96\r\nc=IN IP4 239.1.1.1/64\r\n","type":"application/sdp"}})")
              .arg(sender)
              .toUtf8();
    QTest::newRow("receiver_patch_immediate")
        << QByteArray("PATCH") << receivers + receiver + "/staged" << connect << 200
        << is05Schema("receiver-response-schema.json");
    // Checks the document again once the activation has filled in the sender id and transport
    // file, which a fresh receiver need not have.
    QTest::newRow("receiver_active_connected")
        << QByteArray("GET") << receivers + receiver + "/active" << QByteArray() << 200
        << is05Schema("receiver-response-schema.json");
    // The time is seconds and nanoseconds, so "3600:0" is an hour ahead: the activation is still
    // pending when the reply is written, hence 202 and not 200. It goes to the audio receiver, so
    // that nothing is left pending on the video receiver that later rows PATCH.
    QTest::newRow("receiver_patch_scheduled")
        << QByteArray("PATCH") << receivers + audioReceiver + "/staged"
        << QByteArray(
               R"({"activation":{"mode":"activate_scheduled_relative","requested_time":"3600:0"}})")
        << 202 << is05Schema("receiver-response-schema.json");
    // The body names one transport parameter and leaves out requested_time, yet the reply must be
    // a complete document: the node has to merge the change into what it already has staged.
    QTest::newRow("sender_patch") << QByteArray("PATCH") << senders + sender + "/staged"
                                  << QByteArray(
                                         R"({"activation":{"mode":"activate_immediate"},)"
                                         R"("transport_params":[{"destination_port":5010}]})")
                                  << 200 << is05Schema("sender-response-schema.json");
    // One known id and one unknown. The request as a whole still gets 200, because a bulk reply
    // reports the outcome of each item in its own entry.
    QTest::newRow("bulk_receivers")
        << QByteArray("POST") << connectionApi + "bulk/receivers"
        << QStringLiteral(
               R"([{"id":"%1","params":{"master_enable":false}},{"id":"%2","params":{}}])")
               .arg(receiver, unknownId())
               .toUtf8()
        << 200 << is05Schema("bulk-response-schema.json");
    QTest::newRow("connection_error") << QByteArray("PATCH") << receivers + receiver + "/staged"
                                      << QByteArray("{") << 400 << is05Schema("error.json");
}

void tst_SimNode::documentsMatchSchemas()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, schema);

    const HttpExchange reply = HttpExchange::run(manager, method, url(path), body);
    // Checked before the status, so that a reply which never came is not reported as a wrong code.
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, status);
    // An exact comparison: a charset parameter after the type would fail it.
    QCOMPARE(reply.header("Content-Type"), QByteArray("application/json"));
    const QString errors = schemaErrors(reply.body, schema);
    // The body is printed with the errors, as the rows differ widely in what they return.
    QVERIFY2(errors.isEmpty(), qPrintable(errors + QString::fromUtf8(reply.body)));
}

void tst_SimNode::transportFileIsSdp()
{
    const QString sender = first(ResourceKind::Sender, MediaProfile::Format::Audio);
    const HttpExchange document
        = HttpExchange::run(manager, "GET", url(nodeApi + "senders/" + sender));
    // The test follows the link as a controller would, instead of building the path itself, so a
    // wrong manifest_href fails here too.
    const QUrl manifest(document.json().object().value("manifest_href").toString());
    QCOMPARE(manifest.host(), QStringLiteral("127.0.0.1"));

    const HttpExchange sdp = HttpExchange::run(manager, "GET", manifest);
    QCOMPARE(sdp.status, 200);
    QCOMPARE(sdp.header("Content-Type"), QByteArray("application/sdp"));
    QVERIFY2(sdp.body.startsWith("v=0\r\n"), sdp.body.constData());
    // The line ends on both sides make this match a whole line. Port 5004 holds because the audio
    // sender is used: the sender_patch row has moved the video sender to 5010.
    QVERIFY(sdp.body.contains("\r\nm=audio 5004 RTP/AVP 97\r\n"));
}

void tst_SimNode::headHasHeadersOnly()
{
    const HttpExchange get = HttpExchange::run(manager, "GET", url(nodeApi + "senders/"));
    const HttpExchange head = HttpExchange::run(manager, "HEAD", url(nodeApi + "senders/"));
    QVERIFY(head.finished);
    QCOMPARE(head.status, 200);
    QVERIFY(head.body.isEmpty());
    // A HEAD reply states the length that the GET body would have, so the two requests have to
    // produce the same list. If the GET returns 900 bytes, this header must read 900 although no
    // body follows.
    QCOMPARE(head.header("Content-Length"), QByteArray::number(get.body.size()));
    QCOMPARE(head.header("Access-Control-Allow-Origin"), QByteArray("*"));
}

void tst_SimNode::linksFollowTheHostHeader_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<QString>("expectedBase");

    const QString port = QString::number(node->port());
    QTest::newRow("name") << QByteArray("localhost:" + port.toLatin1())
                          << "http://localhost:" + port;
    QTest::newRow("no_port") << QByteArray("localhost") << "http://localhost:" + port;
    // An IPv6 address keeps its brackets, since without them its colons could not be told from the
    // one before the port.
    QTest::newRow("ip6") << QByteArray("[::1]:" + port.toLatin1()) << "http://[::1]:" + port;
    // A path, a user name or a space in the value would change the meaning of a link it was pasted
    // into.
    QTest::newRow("error_path") << QByteArray("evil.example/x?") << "http://127.0.0.1:" + port;
    QTest::newRow("error_user") << QByteArray("user@evil.example") << "http://127.0.0.1:" + port;
    QTest::newRow("error_space") << QByteArray("evil example") << "http://127.0.0.1:" + port;
    // Empty stands for leaving the header out, not for sending it without a value.
    QTest::newRow("error_missing") << QByteArray() << "http://127.0.0.1:" + port;
}

void tst_SimNode::linksFollowTheHostHeader()
{
    QFETCH(QByteArray, host);
    QFETCH(QString, expectedBase);

    // Written by hand because a normal client fills in Host from the URL and would not send the
    // odd values.
    QByteArray request = "GET /x-nmos/node/v1.3/self HTTP/1.1\r\n";
    if (!host.isEmpty())
        request += "Host: " + host + "\r\n";
    const QByteArray reply = rawExchange(node->port(), request + "\r\n");
    // The odd values affect the links only; the request itself still succeeds, even with no Host.
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    // The body starts four bytes after the start of the blank line.
    const QJsonObject self
        = QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).object();
    QCOMPARE(self.value("href").toString(), expectedBase + "/");
}

// The statuses follow a pattern: 404 where the path leads to nothing, 405 where it exists but not
// for this method, 400 where the body is at fault. None of the rows is meant to change the
// receiver, so their order does not matter.
void tst_SimNode::badRequests_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    const QString receiver = first(ResourceKind::Receiver, MediaProfile::Format::Data);
    const QString staged = connectionApi + "single/receivers/" + receiver + "/staged";
    QTest::newRow("error_unknown_path")
        << QByteArray("GET") << "/nothing/here" << QByteArray() << 404;
    QTest::newRow("error_api_version")
        << QByteArray("GET") << "/x-nmos/node/v1.2/self" << QByteArray() << 404;
    QTest::newRow("error_unknown_collection")
        << QByteArray("GET") << nodeApi + "widgets/" << QByteArray() << 404;
    QTest::newRow("error_unknown_sender")
        << QByteArray("GET") << nodeApi + "senders/" + unknownId() << QByteArray() << 404;
    QTest::newRow("error_post_list")
        << QByteArray("POST") << nodeApi + "senders/" << QByteArray("{}") << 405;
    QTest::newRow("error_delete_self")
        << QByteArray("DELETE") << nodeApi + "self" << QByteArray() << 405;
    // The path is known and PUT belongs to it, but the operation is not carried out, hence 501. A
    // GET on the same path is the wrong method and gets 405, as the next row checks.
    QTest::newRow("error_target_put")
        << QByteArray("PUT") << nodeApi + "receivers/" + receiver + "/target" << QByteArray("{}")
        << 501;
    QTest::newRow("error_target_get")
        << QByteArray("GET") << nodeApi + "receivers/" + receiver + "/target" << QByteArray()
        << 405;
    // The body is a valid one, so the id is the sole reason to refuse.
    QTest::newRow("error_unknown_receiver")
        << QByteArray("PATCH") << connectionApi + "single/receivers/" + unknownId() + "/staged"
        << QByteArray(R"({"master_enable":false})") << 404;
    QTest::newRow("error_put_staged") << QByteArray("PUT") << staged << QByteArray("{}") << 405;
    QTest::newRow("error_patch_active")
        << QByteArray("PATCH") << connectionApi + "single/receivers/" + receiver + "/active"
        << QByteArray("{}") << 405;
    QTest::newRow("error_malformed_json")
        << QByteArray("PATCH") << staged << QByteArray(R"({"master_enable":)") << 400;
    // Valid JSON, but a staged PATCH has to be an object.
    QTest::newRow("error_array_body") << QByteArray("PATCH") << staged << QByteArray("[]") << 400;
    // Valid JSON and an object, yet an unknown member is refused, not ignored.
    QTest::newRow("error_unknown_member")
        << QByteArray("PATCH") << staged << QByteArray(R"({"bogus":1})") << 400;
    // Transport files belong to senders; for a receiver the path does not exist, so this is 404
    // and not 405.
    QTest::newRow("error_receiver_transportfile")
        << QByteArray("GET") << connectionApi + "single/receivers/" + receiver + "/transportfile"
        << QByteArray() << 404;
    QTest::newRow("error_bulk_get")
        << QByteArray("GET") << connectionApi + "bulk/receivers" << QByteArray() << 405;
    QTest::newRow("error_bulk_malformed")
        << QByteArray("POST") << connectionApi + "bulk/receivers" << QByteArray("[{") << 400;
    // An item without params makes the whole request malformed. That differs from an unknown id
    // with params, which the bulk_receivers row sends and which gets 200.
    QTest::newRow("error_bulk_no_params") << QByteArray("POST") << connectionApi + "bulk/receivers"
                                          << QByteArray(R"([{"id":"x"}])") << 400;
}

void tst_SimNode::badRequests()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);

    const HttpExchange reply = HttpExchange::run(manager, method, url(path), body);
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, status);
    // The error body repeats the HTTP status as a number, so both have to agree.
    QCOMPARE(reply.json().object().value("code").toInt(), status);
    const QString errors = schemaErrors(reply.body, is05Schema("error.json"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // HTTP requires a 405 reply to list the methods that are allowed.
    if (status == 405)
        QVERIFY(!reply.header("Allow").isEmpty());

    // The node still answers.
    QCOMPARE(HttpExchange::run(manager, "GET", url(nodeApi + "self")).status, 200);
}

void tst_SimNode::malformedHttpIsRejected()
{
    // The first line has no path and no version, so there is nothing to route; the node still owes
    // a reply, not a dropped connection.
    const QByteArray reply = rawExchange(node->port(), "NONSENSE\r\n\r\n");
    QVERIFY2(reply.startsWith("HTTP/1.1 400 "), reply.constData());
    QCOMPARE(HttpExchange::run(manager, "GET", url(nodeApi + "self")).status, 200);
}

// RFC 9112 section 9.6: a client that asks for "close" gets the reply and then the end of the
// connection, as from a real node; without it the connection stays for further requests.
void tst_SimNode::closeAskedForClosesAfterReply()
{
    // Both cases run the same steps, so the close is shown to depend on the request header and not
    // to happen after every reply.
    for (const bool close : {true, false}) {
        QTcpSocket socket;
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        QSignalSpy readyRead(&socket, &QTcpSocket::readyRead);
        QSignalSpy disconnected(&socket, &QTcpSocket::disconnected);
        socket.connectToHost(QHostAddress::LocalHost, node->port());
        QVERIFY(connected.wait(5000));
        const QByteArray request = "GET /x-nmos/node/v1.3/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        socket.write(request + (close ? "Connection: close\r\n" : "") + "\r\n");
        // The start of the reply is enough for the checks, so the first piece is read without
        // looking for its end.
        QVERIFY(readyRead.wait(5000));
        const QByteArray reply = socket.readAll();
        QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.constData());
        // The header must appear in the reply exactly when it was asked for.
        QCOMPARE(reply.contains("Connection: close\r\n"), close);
        if (close) {
            // The close may come after the reply has been read, so it is polled for.
            QTRY_COMPARE(disconnected.size(), 1);
        } else {
            // A second request on the same socket is the real proof that the connection stayed
            // open: a missing disconnect signal alone might just be late.
            readyRead.clear();
            socket.write(request + "\r\n");
            QVERIFY(readyRead.wait(5000));
            QVERIFY(socket.readAll().startsWith("HTTP/1.1 200"));
            QCOMPARE(disconnected.size(), 0);
        }
    }
}

// The json column says whether the body parses. NotJson keeps status 200, so the body alone gives
// it away, and Trickle must look like a healthy reply once it is complete. NeverAnswer has no
// status to list and gets its own test.
void tst_SimNode::faultModes_data()
{
    QTest::addColumn<FaultMode>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("json");

    QTest::newRow("fault_404") << FaultMode::NotFound << 404 << true;
    QTest::newRow("fault_500") << FaultMode::ServerError << 500 << true;
    QTest::newRow("fault_not_json") << FaultMode::NotJson << 200 << false;
    QTest::newRow("fault_trickle") << FaultMode::Trickle << 200 << true;
    QTest::newRow("no_fault") << FaultMode::None << 200 << true;
}

// The first row is the baseline; the other three each change one column of it, so a failing row
// points at one option.
void tst_SimNode::connectionShapes_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("bulk");
    QTest::addColumn<bool>("slashRedirects");

    QTest::newRow("v1_1") << "v1.1" << true << false;
    QTest::newRow("v1_0") << "v1.0" << true << false;
    QTest::newRow("no_bulk") << "v1.1" << false << false;
    QTest::newRow("slash_redirects") << "v1.1" << true << true;
}

// The Connection API as the shape options make it: the version served and named in the
// device's controls, /bulk or none, and paths without their trailing slash redirected.
// The Node API side of field devices: the versions offered, what an older version leaves
// out, a Connection API on its own port, empty device arrays and controls of another kind.
void tst_SimNode::nodeShapes()
{
    NodeConfig config = loopbackNode();
    config.shape.nodeApiVersions = QStringList {QStringLiteral("v1.1"), QStringLiteral("v1.2")};
    // Port 0 asks for a separate listener on a free port. In the default shape both APIs answer on
    // the same port, as the other tests in this class rely on.
    config.shape.connectionPort = 0;
    config.shape.deviceArrays = false;
    SimNode shaped(config, validator);
    QString error;
    QVERIFY2(shaped.start(&error), qPrintable(error));
    QVERIFY(shaped.connectionPort() != shaped.port());

    QCOMPARE(HttpExchange::run(manager, "GET", url("/x-nmos/node/", &shaped)).json().array(),
             QJsonArray({"v1.1/", "v1.2/"}));
    // v1.3 is not among the versions configured above, so its paths must be gone and not merely
    // absent from the list.
    QCOMPARE(HttpExchange::run(manager, "GET", url(nodeApi + "self", &shaped)).status, 404);
    const QString v1_1 = QStringLiteral("/x-nmos/node/v1.1/");
    const QJsonArray senders
        = HttpExchange::run(manager, "GET", url(v1_1 + "senders/", &shaped)).json().array();
    // Guards the first() calls below, which must not be made on an empty array.
    QVERIFY(!senders.isEmpty());
    // A sender's "subscription" and the "active" member of a receiver's came with v1.2, so v1.1
    // has to leave them out.
    QVERIFY(!senders.first().toObject().contains("subscription"));
    const QJsonObject receiver
        = HttpExchange::run(manager, "GET", url(v1_1 + "receivers/", &shaped)).json()[0].toObject();
    QVERIFY(!receiver["subscription"].toObject().contains("active"));
    // The same node does show the member under v1.2, so its absence above comes from the version
    // asked for.
    QVERIFY(HttpExchange::run(manager, "GET", url("/x-nmos/node/v1.2/senders/", &shaped))
                .json()[0]
                .toObject()
                .contains("subscription"));

    const QJsonObject device
        = HttpExchange::run(manager, "GET", url(v1_1 + "devices/", &shaped)).json()[0].toObject();
    // The sender list fetched above is not empty, yet the device names none of them.
    QCOMPARE(device["senders"].toArray(), QJsonArray());
    QCOMPARE(device["receivers"].toArray(), QJsonArray());
    // Links to the Connection API have to carry its own port. The transport file is served there
    // as well, so manifest_href is held to the same rule.
    const QUrl href(device["controls"][0]["href"].toString());
    QCOMPARE(href.port(), int(shaped.connectionPort()));
    QCOMPARE(QUrl(senders.first()["manifest_href"].toString()).port(),
             int(shaped.connectionPort()));
    // The Node API's port serves no Connection API, the Connection API's port no Node API.
    QCOMPARE(HttpExchange::run(manager, "GET", url(connectionApi, &shaped)).status, 404);
    // The same path answers once the port is swapped, so the 404 above is due to the port alone.
    QUrl own = url(connectionApi, &shaped);
    own.setPort(shaped.connectionPort());
    QCOMPARE(HttpExchange::run(manager, "GET", own).status, 200);
    own.setPath(v1_1 + "self");
    QCOMPARE(HttpExchange::run(manager, "GET", own).status, 404);

    // Back to the default shape, which serves v1.3 again, so nodeApi can be used below.
    config.shape = NodeShape();
    config.shape.connectionControl = false;
    SimNode uncontrolled(config, validator);
    QVERIFY2(uncontrolled.start(&error), qPrintable(error));
    const QJsonArray controls
        = HttpExchange::run(manager, "GET", url(nodeApi + "devices/", &uncontrolled))
              .json()[0]["controls"]
              .toArray();
    // The device still has a control, only of another kind: a client has to look at the type and
    // cannot take the first entry for a Connection API.
    QCOMPARE(controls.size(), 1);
    QVERIFY(!controls.first()["type"].toString().startsWith("urn:x-nmos:control:sr-ctrl/"));
}

void tst_SimNode::connectionShapes()
{
    QFETCH(QString, version);
    QFETCH(bool, bulk);
    QFETCH(bool, slashRedirects);

    NodeConfig config = loopbackNode();
    config.connection.version = version;
    config.connection.bulk = bulk;
    config.connection.slashRedirects = slashRedirects;
    SimNode shaped(config, validator);
    QString error;
    QVERIFY2(shaped.start(&error), qPrintable(error));
    // The version goes into the path, so for v1.0 the requests below go to
    // /x-nmos/connection/v1.0/.
    const QString base = QStringLiteral("/x-nmos/connection/%1/").arg(version);

    const QJsonArray devices
        = HttpExchange::run(manager, "GET", url(nodeApi + "devices/", &shaped)).json().array();
    const QJsonObject control = devices.first()["controls"].toArray().first().toObject();
    QCOMPARE(control["type"].toString(), "urn:x-nmos:control:sr-ctrl/" + version);
    // Compared in full, including the trailing slash: a client appends "single/" to this link
    // directly.
    QCOMPARE(control["href"].toString(), url(base, &shaped).toString());
    const QJsonArray listed = HttpExchange::run(manager, "GET", url(base, &shaped)).json().array();
    QCOMPARE(listed.contains(QJsonValue("bulk/")), bulk);
    QVERIFY(listed.contains(QJsonValue("single/")));
    // An empty list is a valid bulk request with nothing to do, so it gets 200 where bulk exists
    // and changes no receiver.
    const HttpExchange post
        = HttpExchange::run(manager, "POST", url(base + "bulk/receivers", &shaped), "[]");
    QCOMPARE(post.status, bulk ? 200 : 404);
    const QString sender
        = base + "single/senders/" + shaped.model().ids(ResourceKind::Sender).first();
    // /transporttype came with v1.1.
    QCOMPARE(HttpExchange::run(manager, "GET", url(sender + "/transporttype/", &shaped)).status,
             version == QLatin1String("v1.0") ? 404 : 200);

    // Without the option both spellings give the document. With it the slashless one gets 301, and
    // Location must be the same URL with the slash added.
    const HttpExchange slashless = HttpExchange::run(manager, "GET", url(base + "single", &shaped));
    QCOMPARE(slashless.status, slashRedirects ? 301 : 200);
    if (slashRedirects)
        QCOMPARE(slashless.header("Location"), url(base + "single/", &shaped).toString().toUtf8());
    // A PATCH is never redirected: the IS-05 controller rules send it without a trailing slash.
    const QString receiver
        = base + "single/receivers/" + shaped.model().ids(ResourceKind::Receiver).first();
    const HttpExchange patch = HttpExchange::run(
        manager, "PATCH", url(receiver + "/staged", &shaped), R"({"master_enable":false})");
    QCOMPARE(patch.status, 200);
}

void tst_SimNode::faultModes()
{
    QFETCH(FaultMode, fault);
    QFETCH(int, status);
    QFETCH(bool, json);

    SimNode faulty(loopbackNode(fault), validator);
    QString error;
    QVERIFY2(faulty.start(&error), qPrintable(error));
    // One path from each API, since a fault is set for the node and not for one of its interfaces.
    for (const QString &path : {nodeApi + "self", connectionApi + "single/senders/"}) {
        const HttpExchange reply = HttpExchange::run(manager, "GET", url(path, &faulty));
        QVERIFY(reply.finished);
        QCOMPARE(reply.status, status);
        // json() is null when the body does not parse, so this covers both directions: a body that
        // should be JSON and one that must not be.
        QCOMPARE(!reply.json().isNull(), json);
        if (status >= 400)
            QCOMPARE(reply.json().object().value("code").toInt(), status);
    }
}

void tst_SimNode::trickleSendsByteByByte()
{
    SimNode trickling(loopbackNode(FaultMode::Trickle), validator);
    QString error;
    QVERIFY2(trickling.start(&error), qPrintable(error));
    int reads = 0;
    const QByteArray reply = rawExchange(
        trickling.port(), "GET /x-nmos/node/v1.3/self HTTP/1.1\r\nHost: x\r\n\r\n", &reads);
    QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.constData());
    // The pieces must add up to an intact document; a trickled reply is slow, not damaged.
    QVERIFY(QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4)).isObject());
    // TCP may join neighbouring bytes, so one read per byte cannot be demanded. A tenth is enough
    // to tell: a 1500-byte reply needs more than 150 reads, where one sent at once arrives in a
    // few.
    QVERIFY2(reads > reply.size() / 10, qPrintable(QString::number(reads)));
}

void tst_SimNode::neverAnswerHoldsTheReply()
{
    SimNode silent(loopbackNode(FaultMode::NeverAnswer), validator);
    QString error;
    QVERIFY2(silent.start(&error), qPrintable(error));
    // There is no status to compare: the test passes when the exchange is still unfinished as
    // run() gives up, and the limit of 500 keeps that wait short.
    QVERIFY(!HttpExchange::run(manager, "GET", url(nodeApi + "self", &silent), {}, 500).finished);
}

void tst_SimNode::delayHoldsEveryReply()
{
    NodeConfig config = loopbackNode();
    config.delayMs = 300;
    SimNode slow(config, validator);
    QString error;
    QVERIFY2(slow.start(&error), qPrintable(error));
    for (const QString &path : {nodeApi + "senders/", connectionApi + "single/receivers/"}) {
        // Started anew for each path, so the second reply must be held for the full time as well
        // and cannot profit from the first delay.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(HttpExchange::run(manager, "GET", url(path, &slow)).status, 200);
        // A lower bound only: connecting and a busy machine add time on top of the 300 ms.
        QVERIFY(timer.elapsed() >= 300);
    }
}

// A registry's mock device: only its Connection API and transport files answer.
void tst_SimNode::nodeWithoutNodeApi()
{
    NodeConfig config = loopbackNode();
    config.nodeApi = false;
    SimNode mock(config, validator);
    QString error;
    QVERIFY2(mock.start(&error), qPrintable(error));
    QCOMPARE(HttpExchange::run(manager, "GET", url(nodeApi + "senders/", &mock)).status, 404);
    // The whole document is compared, so a leftover "node/" entry would fail it as well.
    QCOMPARE(HttpExchange::run(manager, "GET", url(QStringLiteral("/x-nmos/"), &mock)).json(),
             QJsonDocument(QJsonArray {"connection/"}));
    QCOMPARE(
        HttpExchange::run(manager, "GET", url(connectionApi + "single/senders/", &mock)).status,
        200);
    // The model still has its resources, though the node does not list them over HTTP; the ids
    // have to be taken from it directly.
    const QString sender = mock.model().ids(ResourceKind::Sender).first();
    QCOMPARE(
        HttpExchange::run(manager, "GET",
                          url(connectionApi + "single/senders/" + sender + "/transportfile", &mock))
            .status,
        200);
}

// One device holds every number's endpoints; the BCP-002-01 hints say which go together.
void tst_SimNode::groupHintsTieEachNumber()
{
    NodeConfig config = loopbackNode();
    config.groupHints = true;
    // With every count at two, the single device is expected to hold six senders: a second number
    // adds endpoints, not another device.
    config.endpoints = {2, 2, 2, 2, 2, 2};
    SimNode grouped(config, validator);
    QString error;
    QVERIFY2(grouped.start(&error), qPrintable(error));
    const QUrl base = url({}, &grouped);
    // The model is asked directly, without HTTP; base is the address its links are built on.
    const QJsonArray devices = grouped.model().list(ResourceKind::Device, base);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first().toObject().value("senders").toArray().size(), 6);
    for (const ResourceKind kind : {ResourceKind::Sender, ResourceKind::Receiver}) {
        for (const QJsonValue &resource : grouped.model().list(kind, base)) {
            const QString label = resource.toObject().value("label").toString();
            // The expected hint is rebuilt from the label, split at its first space: "Video 2"
            // would give "Group 2:Video". Resources with the same number thus share a group, and
            // the word before it tells them apart within the group.
            const QString hint = QStringLiteral("Group %1:%2")
                                     .arg(label.section(' ', 1), label.section(' ', 0, 0));
            // The tag must hold exactly this one hint, as a resource belongs to one number's
            // group.
            QCOMPARE(
                resource.toObject().value("tags").toObject().value("urn:x-nmos:tag:grouphint/v1.0"),
                QJsonValue(QJsonArray {hint}));
        }
    }
}

QTEST_MAIN(tst_SimNode)
#include "tst_simnode.moc"
