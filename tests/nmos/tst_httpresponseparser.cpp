/*
 * Feeds raw HTTP answers to HttpResponseParser and checks the state, status, body and error text
 * it ends with. answers() runs each row of answers_data() through two fresh parsers, one fed at
 * once and one byte by byte, so the outcome cannot depend on how reads are split. Two further
 * tests cover an answer that ends when the connection closes and a head that grows too long.
 */
#include "nmos/httpresponseparser.h"

#include <QtTest>

using State = HttpResponseParser::State;
Q_DECLARE_METATYPE(HttpResponseParser::State)

class tst_HttpResponseParser : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void untilClose();
    void headIsBounded();
};

void tst_HttpResponseParser::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<State>("expectedState");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");
    QTest::addColumn<QString>("expectedError");

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    QTest::newRow("length") << ok + "Content-Length: 2\r\n\r\n{}" << State::Done << 200
                            << QByteArray("{}") << QString();
    QTest::newRow("length_zero") << ok + "Content-Length: 0\r\n\r\n"
                                 << State::Done << 200 << QByteArray() << QString();
    QTest::newRow("length_bytes_after_ignored")
        << ok + "Content-Length: 2\r\n\r\n{}junk" << State::Done << 200 << QByteArray("{}")
        << QString();
    QTest::newRow("length_repeated_same") << ok + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}"
                                          << State::Done << 200 << QByteArray("{}") << QString();
    QTest::newRow("length_list_same") << ok + "Content-Length: 2, 2\r\n\r\n{}" << State::Done << 200
                                      << QByteArray("{}") << QString();
    // 18 digits still fit a signed 64-bit number, so the length is accepted and the parser waits
    // in Body with the two bytes it has. The 20 digits of error_length_too_large do not fit even
    // an unsigned one.
    QTest::newRow("length_huge_waits") << ok + "Content-Length: 999999999999999999\r\n\r\n{}"
                                       << State::Body << 200 << QByteArray("{}") << QString();
    QTest::newRow("no_content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << State::Done
                                << 204 << QByteArray() << QString();
    // The 100 and 102 answers are passed over, each up to its blank line, and only the final 200
    // is reported.
    QTest::newRow("interim_then_final")
        << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n") + ok
            + "Content-Length: 1\r\n\r\nx"
        << State::Done << 200 << QByteArray("x") << QString();
    // Chunks of 3 and 4 bytes join to the 7 bytes of {"a":1}. The text after the semicolon is a
    // chunk extension and stays out of the body.
    QTest::newRow("chunked") << ok
            + "Transfer-Encoding: chunked\r\n\r\n3\r\n{\"a\r\n4;x=y\r\n\":1}\r\n0\r\n\r\n"
                             << State::Done << 200 << QByteArray("{\"a\":1}") << QString();
    QTest::newRow("chunked_upper_hex")
        << ok + "Transfer-Encoding: chunked\r\n\r\nA\r\n0123456789\r\n0\r\n\r\n"
        << State::Done << 200 << QByteArray("0123456789") << QString();
    // Chunked framing wins over Content-Length: the answer is done after one byte and does not
    // wait for 100.
    QTest::newRow("chunked_over_length")
        << ok + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n"
        << State::Done << 200 << QByteArray("x") << QString();
    // Chunked frames the body only as the last coding. With gzip after it, the bytes are passed on
    // unparsed and the state stays Body.
    QTest::newRow("chunked_not_last_reads_to_close")
        << ok + "Transfer-Encoding: chunked, gzip\r\n\r\nabc" << State::Body << 200
        << QByteArray("abc") << QString();
    QTest::newRow("no_length_reads_to_close")
        << QByteArray("HTTP/1.0 200 OK\r\n\r\n{}") << State::Body << 200 << QByteArray("{}")
        << QString();
    // The status line is complete but the head is not, so the status is still 0.
    QTest::newRow("head_incomplete") << ok + "Content-Length: 2\r\n"
                                     << State::Head << 0 << QByteArray() << QString();

    const QString badLength = HttpResponseParser::badLengthText();
    // A length is judged after the status line was accepted, so these failures keep status 200.
    // The notHttp rows below refuse the status line itself and leave 0.
    QTest::newRow("error_length_negative")
        << ok + "Content-Length: -1\r\n\r\n{}" << State::Failed << 200 << QByteArray() << badLength;
    QTest::newRow("error_length_sign")
        << ok + "Content-Length: +2\r\n\r\n{}" << State::Failed << 200 << QByteArray() << badLength;
    QTest::newRow("error_length_too_large") << ok + "Content-Length: 99999999999999999999\r\n\r\n{}"
                                            << State::Failed << 200 << QByteArray() << badLength;
    QTest::newRow("error_length_conflicting")
        << ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}" << State::Failed << 200
        << QByteArray() << badLength;
    QTest::newRow("error_length_list_conflicting")
        << ok + "Content-Length: 2, 3\r\n\r\n{}" << State::Failed << 200 << QByteArray()
        << badLength;
    QTest::newRow("error_length_empty")
        << ok + "Content-Length:\r\n\r\n{}" << State::Failed << 200 << QByteArray() << badLength;
    QTest::newRow("error_length_negative_beside_chunked")
        << ok + "Content-Length: -1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
        << State::Failed << 200 << QByteArray() << badLength;

    const QString badChunk = HttpResponseParser::badChunkText();
    QTest::newRow("error_chunk_size_not_hex") << ok + "Transfer-Encoding: chunked\r\n\r\nzz\r\n"
                                              << State::Failed << 200 << QByteArray() << badChunk;
    QTest::newRow("error_chunk_size_negative") << ok + "Transfer-Encoding: chunked\r\n\r\n-1\r\n"
                                               << State::Failed << 200 << QByteArray() << badChunk;
    // Base 16 conversions often accept a 0x prefix; a chunk size may not have one.
    QTest::newRow("error_chunk_size_prefixed")
        << ok + "Transfer-Encoding: chunked\r\n\r\n0x1\r\nx\r\n"
        << State::Failed << 200 << QByteArray() << badChunk;
    // Hex 8000000000000000 is 2^63, one more than a signed 64-bit number can hold.
    QTest::newRow("error_chunk_size_too_large")
        << ok + "Transfer-Encoding: chunked\r\n\r\n8000000000000000\r\n"
        << State::Failed << 200 << QByteArray() << badChunk;
    // Size 1 covers the x, and yz stands where CRLF must follow. The body keeps the x handed over
    // before the failure.
    QTest::newRow("error_chunk_without_crlf")
        << ok + "Transfer-Encoding: chunked\r\n\r\n1\r\nxyz\r\n"
        << State::Failed << 200 << QByteArray("x") << badChunk;

    const QString notHttp = HttpResponseParser::notHttpText();
    QTest::newRow("error_not_http")
        << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << State::Failed << 0 << QByteArray() << notHttp;
    QTest::newRow("error_status_short")
        << QByteArray("HTTP/1.1 20 OK\r\n\r\n") << State::Failed << 0 << QByteArray() << notHttp;
    QTest::newRow("error_status_below_100")
        << QByteArray("HTTP/1.1 099 Odd\r\n\r\n") << State::Failed << 0 << QByteArray() << notHttp;
    QTest::newRow("error_http2") << QByteArray("HTTP/2 200\r\n\r\n") << State::Failed << 0
                                 << QByteArray() << notHttp;
}

// The same answer read in one piece and byte by byte.
void tst_HttpResponseParser::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(State, expectedState);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QString, expectedError);

    // Byte by byte, line ends and chunk sizes are cut between reads, so the parser has to keep its
    // place across calls. feed() appends to body, so each round starts with an empty one.
    for (const bool bytewise : {false, true}) {
        HttpResponseParser parser;
        QByteArray body;
        if (bytewise) {
            for (const char c : answer)
                parser.feed(QByteArray(1, c), &body);
        } else {
            parser.feed(answer, &body);
        }
        QCOMPARE(parser.state(), expectedState);
        QCOMPARE(parser.errorText(), expectedError);
        QCOMPARE(parser.status(), expectedStatus);
        QCOMPARE(body, expectedBody);
    }
}

void tst_HttpResponseParser::untilClose()
{
    HttpResponseParser parser;
    QByteArray body;
    parser.feed("HTTP/1.1 200 OK\r\n\r\n", &body);
    // With neither length nor chunks the answer has no end of its own, which is known once the
    // head is complete, before any body byte.
    QVERIFY(parser.endsAtClose());
    parser.feed("{}", &body);
    QCOMPARE(body, QByteArray("{}"));

    // Only 2 of 5 promised bytes have come, but an unfinished body with a length must not count as
    // one that ends at close.
    HttpResponseParser framed;
    framed.feed("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n{}", &body);
    QVERIFY(!framed.endsAtClose());
}

void tst_HttpResponseParser::headIsBounded()
{
    HttpResponseParser parser;
    QByteArray body;
    // This header line of over 70 KB has no end, so the parser must fail while still reading the
    // head.
    parser.feed("HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'a'), &body);
    QCOMPARE(parser.state(), State::Failed);
    QCOMPARE(parser.errorText(), HttpResponseParser::headTooLargeText());
}

QTEST_MAIN(tst_HttpResponseParser)
#include "tst_httpresponseparser.moc"
