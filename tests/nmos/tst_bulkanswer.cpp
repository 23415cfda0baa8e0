/*
 * Hands BulkAnswer::read() the results of bulk requests and compares the single text it gives when
 * the request failed as a whole. whole_data() pairs a result with the URL that was asked and the
 * expected text, and QtTest runs whole() once per row, with the same two receivers each time. The
 * host and port that start the text are taken from the URL.
 */
#include "nmos/bulkanswer.h"

#include "support/replyresult.h"

#include <QtTest>

// How the answer to a POST /bulk/receivers reads as a whole: a request that failed puts one
// "host:port: cause" on every receiver; the answers of single receivers are read in
// tst_connectionoperations.

namespace {

// The answer in the first row names both of these receivers, so neither is left over as
// unanswered.
const QList<BulkAnswer::Entry> entries {{QStringLiteral("rx-a"), {}}, {QStringLiteral("rx-b"), {}}};

} // namespace

class tst_BulkAnswer : public QObject
{
    Q_OBJECT

private slots:
    void whole_data();
    void whole();
};

void tst_BulkAnswer::whole_data()
{
    QTest::addColumn<NmosReply::Result>("result");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected"); // empty: read receiver by receiver

    const QString node
        = QStringLiteral("http://10.0.0.5:3215/x-nmos/connection/v1.1/bulk/receivers");
    const QByteArray ok = R"([{"id":"rx-a","code":200},{"id":"rx-b","code":200}])";
    QTest::newRow("answered") << replyResult(200, QNetworkReply::NoError, {}, ok) << node
                              << QString();
    // Status 0 means no HTTP answer came, so the network's own text is the whole cause.
    QTest::newRow("error_refused")
        << replyResult(0, QNetworkReply::ConnectionRefusedError, "Connection refused") << node
        << "10.0.0.5:3215: Connection refused";
    // When the body carries error and debug, they replace Qt's general text: Locked, then the
    // debug text in parentheses.
    QTest::newRow("error_status_with_error_body")
        << replyResult(500, QNetworkReply::InternalServerError,
                       "server replied: Internal Server Error",
                       R"({"code":500,"error":"Locked","debug":"by another controller"})")
        << node << "10.0.0.5:3215: HTTP status 500: Locked (by another controller)";
    // The last argument marks an answer that broke off. The status had arrived by then, so the
    // text gives both the status and the reason for the break.
    QTest::newRow("error_status_cut_short")
        << replyResult(500, QNetworkReply::TimeoutError, "No answer from the node within 5 seconds",
                       {}, true)
        << node
        << "10.0.0.5:3215: HTTP status 500 (cut short: No answer from the node within 5 seconds)";
    // Qt reports no error for a redirect it did not follow, so the status has to be judged by
    // itself.
    QTest::newRow("error_unfollowed_redirect")
        << replyResult(307, QNetworkReply::NoError, {}, "moved") << node
        << "10.0.0.5:3215: HTTP status 307";
    QTest::newRow("error_not_an_array")
        << replyResult(200, QNetworkReply::NoError, {}, R"({"id":"rx-a"})") << node
        << "10.0.0.5:3215: The bulk answer is not a JSON array";
    // The status is 200 here and would explain nothing, so it is left out, unlike in the row with
    // a 500 cut short.
    QTest::newRow("error_over_limit")
        << replyResult(200, QNetworkReply::UnknownContentError, "Answer larger than 1 MB", {}, true)
        << node << "10.0.0.5:3215: Answer larger than 1 MB";
    // The URL names no port, so the text shows 443, the default of https.
    QTest::newRow("error_https_default_port")
        << replyResult(0, QNetworkReply::SslHandshakeFailedError, "The certificate is not trusted")
        << "https://rx.example/x-nmos/connection/v1.1/bulk/receivers"
        << "rx.example:443: The certificate is not trusted";
    // The address keeps its brackets, so its colons stay apart from the one before the port.
    // Without a body to quote, the status stands alone.
    QTest::newRow("error_ipv6") << replyResult(404, QNetworkReply::ContentNotFoundError,
                                               "server replied: Not Found")
                                << "http://[fd00::5]:8080/x-nmos/connection/v1.1/bulk/receivers"
                                << "[fd00::5]:8080: HTTP status 404";
}

void tst_BulkAnswer::whole()
{
    QFETCH(NmosReply::Result, result);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    const BulkAnswer::Reading reading = BulkAnswer::read(result, QUrl(url), entries);
    QCOMPARE(reading.wholeFailure, expected);
    // A failure of the whole leaves nothing to read receiver by receiver.
    QCOMPARE(reading.failures.size(), 0);
}

QTEST_MAIN(tst_BulkAnswer)
#include "tst_bulkanswer.moc"
