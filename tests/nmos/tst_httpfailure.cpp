#include "nmos/httpfailure.h"

#include <QtTest>

class tst_HttpFailure : public QObject
{
    Q_OBJECT

private slots:
    void text_data();
    void text();
};

void tst_HttpFailure::text_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    QTest::newRow("error_and_debug")
        << 400 << QByteArray(R"({"code":400,"error":"Bad SDP","debug":"no m= line"})")
        << "HTTP status 400: Bad SDP (no m= line)";
    QTest::newRow("debug_null") << 500
                                << QByteArray(R"({"code":500,"error":"Locked","debug":null})")
                                << "HTTP status 500: Locked";
    QTest::newRow("lines_joined") << 409
                                  << QByteArray(R"({"code":409,"error":"a\nb","debug":"c\r\nd"})")
                                  << "HTTP status 409: a b (c d)";
    QTest::newRow("long_error_cut")
        << 400 << R"({"code":400,"error":")" + QByteArray(300, 'x') + R"(","debug":null})"
        << "HTTP status 400: " + QString(199, 'x') + QChar(0x2026);
    QTest::newRow("empty_body") << 404 << QByteArray() << "HTTP status 404";
    QTest::newRow("not_json") << 502 << QByteArray("<html>Bad Gateway</html>") << "HTTP status 502";
    QTest::newRow("no_code") << 400 << QByteArray(R"({"error":"Bad","debug":null})")
                             << "HTTP status 400";
    QTest::newRow("error_not_text")
        << 400 << QByteArray(R"({"code":400,"error":{},"debug":null})") << "HTTP status 400";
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

QTEST_MAIN(tst_HttpFailure)
#include "tst_httpfailure.moc"
