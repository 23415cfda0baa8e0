/*
 * Checks the conversion between UTC and TAI and the "seconds:nanoseconds" text form of TaiTime.
 * The conversion is tested in both directions on one instant, the parser on rows of text that it
 * must take or refuse.
 */
#include "nmos/taitime.h"

#include <QtTest>

class tst_TaiTime : public QObject
{
    Q_OBJECT

private slots:
    void fromUtcAddsLeapSeconds();
    void parse_data();
    void parse();
};

void tst_TaiTime::fromUtcAddsLeapSeconds()
{
    // 2027-01-04T10:00:00.250Z is 1798970400.25 s of UTC since the epoch; TAI is 37 s ahead.
    const QDateTime utc
        = QDateTime::fromString(QStringLiteral("2027-01-04T10:00:00.250Z"), Qt::ISODateWithMs);
    QVERIFY(utc.isValid());
    const TaiTime tai = TaiTime::fromUtc(utc);
    // The .250 s of the input comes out as 250000000 ns, without padding or a decimal point.
    QCOMPARE(tai.toString(), QStringLiteral("%1:250000000").arg(utc.toSecsSinceEpoch() + 37));
    QCOMPARE(tai.toUtc(), utc);
}

void tst_TaiTime::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "1798970437:0" << true;
    // 1000000000 ns is a whole second, one more than the nanosecond part may hold.
    QTest::newRow("error_nanoseconds_overflow") << "1:1000000000" << false;
    QTest::newRow("error_negative") << "-1:0" << false;
    QTest::newRow("error_no_colon") << "1798970437" << false;
    QTest::newRow("error_seconds_beyond_64_bits") << "99999999999999999999:0" << false;
}

void tst_TaiTime::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const auto parsed = TaiTime::parse(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(parsed->toString(), text);
}

QTEST_GUILESS_MAIN(tst_TaiTime)
#include "tst_taitime.moc"
