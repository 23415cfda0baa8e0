/*
 * Pins down what sdpProblem says of an answer's body: an empty string if it passes as an SDP, else
 * the exact message. The accepted rows cover line endings, blank lines at the end and the size
 * limit; the refused ones cover the first line, the form of each line, control characters,
 * encoding and size.
 */
#include "nmos/sdpcheck.h"

#include "nmos/nmosreply.h"

#include <QtTest>

class tst_SdpCheck : public QObject
{
    Q_OBJECT

private slots:
    void sdpProblem_data();
    void sdpProblem();
};

void tst_SdpCheck::sdpProblem_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // empty: an SDP

    const QByteArray sdp = "v=0\r\no=- 1 0 IN IP4 192.0.2.10\r\ns=Cam1\r\nt=0 0\r\n";
    QTest::newRow("crlf") << sdp << QString();
    QTest::newRow("lf") << QByteArray(sdp).replace("\r\n", "\n") << QString();
    QTest::newRow("no_final_line_break") << QByteArray("v=0\r\ns=x") << QString();
    QTest::newRow("trailing_blank_lines") << sdp + "\r\n\r\n" << QString();
    QTest::newRow("utf8_text") << QByteArray("v=0\ns=Kamera \xc3\x9c\n") << QString();
    QTest::newRow("empty_value") << QByteArray("v=0\ns=\n") << QString();
    // "v=0\ni=" is 6 bytes and the final line feed 1, so limit - 7 letters make the body exactly
    // as long as the limit.
    QTest::newRow("exactly_at_limit") << "v=0\ni=" + QByteArray(NmosReply::sdpLimit - 7, 'a') + '\n'
                                      << QString();

    QTest::newRow("error_empty") << QByteArray() << "does not start with a \"v=0\" line";
    QTest::newRow("error_html") << QByteArray("<html>v=0</html>")
                                << "does not start with a \"v=0\" line";
    QTest::newRow("error_other_version")
        << QByteArray("v=1\ns=x\n") << "does not start with a \"v=0\" line";
    QTest::newRow("error_v0_prefix_only")
        << QByteArray("v=0x\ns=x\n") << "does not start with a \"v=0\" line";
    QTest::newRow("error_line_without_type")
        << QByteArray("v=0\r\nhello\r\n") << "line 2 is not <type>=<value>";
    QTest::newRow("error_two_letter_type")
        << QByteArray("v=0\nab=c\n") << "line 2 is not <type>=<value>";
    QTest::newRow("error_blank_line_inside")
        << QByteArray("v=0\n\ns=x\n") << "line 2 is not <type>=<value>";
    // A carriage return is accepted as part of a line ending, but not in the middle of a line.
    QTest::newRow("error_bare_cr")
        << QByteArray("v=0\ns=a\rb\n") << "line 2 holds a control character";
    // The length has to be given: without it QByteArray would end the text at the NUL.
    QTest::newRow("error_nul") << QByteArray("v=0\ns=a\0b\n", 10)
                               << "line 2 holds a control character";
    QTest::newRow("error_not_utf8") << QByteArray("v=0\ns=\xff\xfe\n") << "not UTF-8 text";
    // Seven bytes over the limit, by the same count as above.
    QTest::newRow("error_over_limit") << "v=0\ni=" + QByteArray(NmosReply::sdpLimit, 'a') + '\n'
                                      << "Answer larger than 256 KB";
}

void tst_SdpCheck::sdpProblem()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // The leading :: is needed, as this method hides the free function of the same name.
    QCOMPARE(::sdpProblem(body), expected);
}

QTEST_MAIN(tst_SdpCheck)
#include "tst_sdpcheck.moc"
