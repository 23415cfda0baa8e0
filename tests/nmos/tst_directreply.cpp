/*
 * Runs DirectReply against a small loopback server that sends back prepared raw bytes, and checks
 * how the reply parses the answer, what request it writes and how it reports a connection failure.
 * Server and client share the test's thread, so neither makes progress until a QTRY_COMPARE spins
 * the event loop. A test therefore builds the responder, then the reply, attaches its spies and
 * only then waits. The spies can be attached after construction because the signals they count are
 * expected from the event loop.
 */
#include "nmos/directreply.h"

#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Answers the one request of a connection, once it ends with requestEnd, with raw bytes,
// then closes when told to: the framings of HTTP/1.1 answers that the shared fake node does
// not produce.
class RawResponder : public QObject
{
public:
    RawResponder(const QByteArray &answer, bool closeAfter,
                 const QByteArray &requestEnd = "{\"a\":1}")
        : answer(answer), closeAfter(closeAfter), requestEnd(requestEnd)
    {
        // No port is given, so the system picks a free one; url() reads it back and is usable only
        // once this call has succeeded.
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // TCP may deliver the request in pieces, so the bytes are gathered and the check
                // below is repeated on each arrival until the head is complete and the expected
                // ending is there.
                request += socket->readAll();
                const int headEnd = request.indexOf("\r\n\r\n");
                if (headEnd < 0 || !request.endsWith(this->requestEnd))
                    return;
                // The constructor's parameters have the same names but are gone when this runs, so
                // this-> reaches the member copies. disconnectFromHost lets the pending bytes go
                // out before it closes.
                socket->write(this->answer);
                if (this->closeAfter)
                    socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/p?q=1").arg(server.serverPort()));
    }

    // Grows across reads and is never cleared, so use one responder per request. Tests compare it
    // with the exact bytes they expect.
    QByteArray request;

private:
    QTcpServer server;
    QByteArray answer;
    bool closeAfter;
    QByteArray requestEnd;
};

} // namespace

class tst_DirectReply : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void requestInOneMessage_data();
    void requestInOneMessage();
    void immediateFailureFromEventLoop();
};

void tst_DirectReply::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<int>("expectedError");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");

    // The server leaves the connection open, so the reply has to finish by counting two body
    // bytes, not by waiting for a close.
    QTest::newRow("content_length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}") << false
        << int(QNetworkReply::NoError) << 200 << QByteArray("{}");
    // The first chunk holds the 3 bytes {"a and the second the 4 bytes ":1}, which join to the
    // 7-byte {"a":1}. The ;x=y after the second size is a chunk extension and must not reach the
    // body.
    QTest::newRow("chunked") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                           "3\r\n{\"a\r\n4;x=y\r\n\":1}\r\n0\r\n\r\n")
                             << false << int(QNetworkReply::NoError) << 200
                             << QByteArray("{\"a\":1}");
    // With neither a length nor chunks, the close itself marks the end of the body and counts as
    // success; error_closed_mid_body is the counterpart, where 10 bytes were promised and 2 came.
    QTest::newRow("until_close") << QByteArray("HTTP/1.0 200 OK\r\n\r\n{}") << true
                                 << int(QNetworkReply::NoError) << 200 << QByteArray("{}");
    // The 100 answer has to be skipped and the 204 has no body, so the reply must finish on the
    // head alone while the connection stays open.
    QTest::newRow("interim_then_final")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n") << false
        << int(QNetworkReply::NoError) << 204 << QByteArray();
    QTest::newRow("error_400_keeps_body")
        << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 12\r\n\r\n{\"code\":400}")
        << false << int(QNetworkReply::ProtocolInvalidOperationError) << 400
        << QByteArray("{\"code\":400}");
    // Status 0 stands for a missing attribute: no status line was parsed, and an invalid QVariant
    // converts to 0.
    QTest::newRow("error_not_http") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false
                                    << int(QNetworkReply::ProtocolFailure) << 0 << QByteArray();
    // The head was valid, so status 200 is still reported although zz is no hexadecimal chunk
    // size.
    QTest::newRow("error_malformed_chunk")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n") << false
        << int(QNetworkReply::ProtocolFailure) << 200 << QByteArray();
    // Fails on reading the head, not after a wait for more of the body.
    QTest::newRow("error_negative_length")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n{}") << false
        << int(QNetworkReply::ProtocolFailure) << 200 << QByteArray();
    QTest::newRow("error_closed_mid_body")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n{}") << true
        << int(QNetworkReply::RemoteHostClosedError) << 200 << QByteArray();
}

void tst_DirectReply::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, closeAfter);
    QFETCH(int, expectedError);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);

    RawResponder responder(answer, closeAfter);
    // The body must match the responder's default requestEnd; otherwise the responder never
    // answers and the wait below times out.
    DirectReply reply("PATCH", QNetworkRequest(responder.url()), "{\"a\":1}");
    QByteArray body;
    connect(&reply, &QNetworkReply::readyRead, this, [&] { body += reply.readAll(); });
    QSignalSpy finished(&reply, &QNetworkReply::finished);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(int(reply.error()), expectedError);
    QCOMPARE(reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expectedStatus);
    // Failures with a status below 400 skip this check, so the empty body in those rows is a
    // filler, not an expectation. In error_closed_mid_body, for example, two body bytes are sent
    // before the close.
    if (expectedError == QNetworkReply::NoError || expectedStatus >= 400)
        QCOMPARE(body, expectedBody);
    if (expectedStatus == 400)
        QVERIFY2(reply.errorString().endsWith("server replied: Bad Request"),
                 qPrintable(reply.errorString()));
    QVERIFY(reply.isFinished());
    if (expectedError == QNetworkReply::ProtocolFailure)
        QVERIFY(!reply.errorString().isEmpty());
}

void tst_DirectReply::requestInOneMessage_data()
{
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expectedFields");

    // The 7 in Content-Length is the size of {"a":1}.
    QTest::newRow("patch") << QByteArray("PATCH") << QByteArray("{\"a\":1}")
                           << QByteArray("Content-Length: 7\r\nConnection: close\r\n\r\n"
                                         "{\"a\":1}");
    // No length and no content; the request's own Connection field gives way to "close".
    QTest::newRow("get") << QByteArray("GET") << QByteArray("{\"a\":1}")
                         << QByteArray("Connection: close\r\n\r\n");
}

void tst_DirectReply::requestInOneMessage()
{
    QFETCH(QByteArray, verb);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expectedFields);

    // The last 7 bytes mark the end of the request in both rows: the whole body {"a":1} for PATCH,
    // and "ose" plus the blank line's four bytes for GET.
    RawResponder responder("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false,
                           expectedFields.right(7));
    QNetworkRequest request(responder.url());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Set against what DirectReply is expected to send, so that the comparison shows the field
    // replaced rather than repeated.
    request.setRawHeader("Connection", "keep-alive");
    DirectReply reply(verb, request, body);
    QSignalSpy sent(&reply, &DirectReply::requestSent);
    QSignalSpy finished(&reply, &QNetworkReply::finished);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(reply.error(), QNetworkReply::NoError);
    QCOMPARE(sent.size(), 1);
    // Compares the whole request byte for byte, so the order of the fields and the query in the
    // request line are pinned too.
    QCOMPARE(responder.request,
             verb + " /p?q=1 HTTP/1.1\r\nHost: 127.0.0.1:"
                 + QByteArray::number(responder.url().port())
                 + "\r\nContent-Type: application/json\r\n" + expectedFields);
}

// The test's network namespace has no route to 192.0.2.0/24: the connection fails inside
// connectToHost, and listeners connected after construction still hear of it.
void tst_DirectReply::immediateFailureFromEventLoop()
{
    DirectReply reply("GET", QNetworkRequest(QUrl(QStringLiteral("http://192.0.2.1:80/self"))));
    QSignalSpy finished(&reply, &QNetworkReply::finished);
    // A finished signal sent from within the constructor would come before the spy exists, leaving
    // the count at 0 until the wait times out.
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(reply.error() != QNetworkReply::NoError);
}

QTEST_MAIN(tst_DirectReply)
#include "tst_directreply.moc"
