/*
 * Checks the one-line texts that describe a failed request. The first table gives httpFailureText
 * a status and a body and expects the body's own error to be added when it has the expected form.
 * The second gives replyFailureText a whole reply result and a target URL, and covers success, an
 * HTTP failure, an answer cut short and no answer at all. Success is an empty text.
 */
#include "nmos/httpfailure.h"

#include "support/replyresult.h"

#include <QtTest>

namespace {

const QString noAnswer = QStringLiteral("No answer from the node within 5 seconds");

} // namespace

class tst_HttpFailure : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
    void reply_data();
    void reply();
};

void tst_HttpFailure::text_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("error_and_debug")
        << 400 << QByteArray(R"({"code":400,"error":"Bad SDP","debug":"no m= line"})")
        << "HTTP status 400: Bad SDP (no m= line)";
    // A null debug leaves no empty brackets behind.
    QTest::newRow("debug_null") << 500
                                << QByteArray(R"({"code":500,"error":"Locked","debug":null})")
                                << "HTTP status 500: Locked";
    // A line break becomes one space, and so does the pair \r\n, which keeps the text on a single
    // line.
    QTest::newRow("lines_joined") << 409
                                  << QByteArray(R"({"code":409,"error":"a\nb","debug":"c\r\nd"})")
                                  << "HTTP status 409: a b (c d)";
    // 300 characters are cut to 199 and an ellipsis, 200 in all.
    QTest::newRow("long_error_cut")
        << 400 << R"({"code":400,"error":")" + QByteArray(300, 'x') + R"(","debug":null})"
        << "HTTP status 400: " + QString(199, 'x') + QChar(0x2026);
    QTest::newRow("empty_body") << 404 << QByteArray() << "HTTP status 404";
    QTest::newRow("not_json") << 502 << QByteArray("<html>Bad Gateway</html>") << "HTTP status 502";
    // Without "code" the body is not taken for an API error, even though "error" is readable, and
    // the status stands alone.
    QTest::newRow("no_code") << 400 << QByteArray(R"({"error":"Bad","debug":null})")
                             << "HTTP status 400";
    QTest::newRow("error_not_text")
        << 400 << QByteArray(R"({"code":400,"error":{},"debug":null})") << "HTTP status 400";
    // An error of white space counts as empty, and the debug text is then dropped along with it.
    QTest::newRow("empty_error") << 400 << QByteArray(R"({"code":400,"error":" ","debug":"x"})")
                                 << "HTTP status 400";
}

void tst_HttpFailure::text()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    QCOMPARE(httpFailureText(status, body), expected);
}

void tst_HttpFailure::reply_data()
{
    QTest::addColumn<NmosReply::Result>("result");
    QTest::addColumn<QString>("target"); // a URL; empty: none
    QTest::addColumn<QString>("expected");

    const QString notFound = QStringLiteral("Error transferring - server replied: Not Found");
    QTest::newRow("ok_200") << replyResult(200) << QString() << QString();
    // The target adds nothing to a success: the text stays empty and gets no address in front.
    QTest::newRow("ok_204_named_target")
        << replyResult(204) << "http://10.0.0.5:3215/x" << QString();

    // The status replaces the network layer's longer message, which does not appear in the text.
    QTest::newRow("status_404") << replyResult(404, QNetworkReply::ContentNotFoundError, notFound)
                                << QString() << "HTTP status 404";
    QTest::newRow("status_400_error_body")
        << replyResult(400, QNetworkReply::ProtocolInvalidOperationError, "Bad Request",
                       R"({"code":400,"error":"Bad SDP","debug":"no m= line"})")
        << QString() << "HTTP status 400: Bad SDP (no m= line)";
    // The network layer's error for a status it has no name for is the one of an answer over
    // its limit; only cutShort tells them apart.
    QTest::newRow("status_422_not_cut_short")
        << replyResult(422, QNetworkReply::UnknownContentError, "Unprocessable Entity", "<html/>")
        << QString() << "HTTP status 422";
    // The status arrived before the time ran out, so both are told: the status first, then why the
    // rest is missing.
    QTest::newRow("status_timed_out_in_body")
        << replyResult(500, QNetworkReply::TimeoutError, noAnswer, {}, true) << QString()
        << "HTTP status 500 (cut short: No answer from the node within 5 seconds)";
    QTest::newRow("status_body_over_limit")
        << replyResult(503, QNetworkReply::UnknownContentError, "Answer larger than 1 MB", {}, true)
        << QString() << "HTTP status 503 (cut short: Answer larger than 1 MB)";

    // There is no network error here, yet a redirect that was not followed is still a failure.
    QTest::newRow("redirect_unfollowed")
        << replyResult(301, QNetworkReply::NoError, {}, "moved") << QString() << "HTTP status 301";
    // The result is not marked as cut short, but a lost connection is told as such all the same.
    QTest::newRow("redirect_connection_lost")
        << replyResult(302, QNetworkReply::RemoteHostClosedError, "Connection closed") << QString()
        << "HTTP status 302 (cut short: Connection closed)";

    // With status 0 there is no HTTP answer to name, so the network layer's message is the whole
    // text.
    QTest::newRow("no_answer_timeout")
        << replyResult(0, QNetworkReply::TimeoutError, noAnswer, {}, true) << QString() << noAnswer;
    QTest::newRow("no_answer_refused")
        << replyResult(0, QNetworkReply::ConnectionRefusedError, "Connection refused") << QString()
        << "Connection refused";
    QTest::newRow("no_answer_tls") << replyResult(0, QNetworkReply::SslHandshakeFailedError,
                                                  "The certificate of node.example is not trusted")
                                   << QString() << "The certificate of node.example is not trusted";
    // A status of 200 would mislead as the reason for a failure, so it is left out and the limit
    // alone is named.
    QTest::newRow("ok_status_over_limit") << replyResult(200, QNetworkReply::UnknownContentError,
                                                         "Answer larger than 32 MB", {}, true)
                                          << QString() << "Answer larger than 32 MB";
    // A result that was never filled in reads as a canceled request.
    QTest::newRow("canceled") << NmosReply::Result() << QString() << "Operation canceled";

    QTest::newRow("target_port") << replyResult(404, QNetworkReply::ContentNotFoundError, notFound)
                                 << "http://10.0.0.5:3215/x-nmos/connection/v1.1/"
                                 << "10.0.0.5:3215: HTTP status 404";
    // The URL names no port, so the default of its scheme is written out: 443 for https, and 80
    // for http in the next row.
    QTest::newRow("target_https_default_port")
        << replyResult(0, QNetworkReply::ConnectionRefusedError, "Connection refused")
        << "https://node.example/x"
        << "node.example:443: Connection refused";
    QTest::newRow("target_ipv6")
        << replyResult(500, QNetworkReply::TimeoutError, noAnswer, {}, true) << "http://[fd00::5]/x"
        << "[fd00::5]:80: HTTP status 500 (cut short: No answer from the node within 5 seconds)";
}

void tst_HttpFailure::reply()
{
    QFETCH(NmosReply::Result, result);
    QFETCH(QString, target);
    QFETCH(QString, expected);
    // An empty target becomes an empty QUrl, for which no address is put in front.
    QCOMPARE(replyFailureText(result, QUrl(target)), expected);
}

QTEST_MAIN(tst_HttpFailure)
#include "tst_httpfailure.moc"
