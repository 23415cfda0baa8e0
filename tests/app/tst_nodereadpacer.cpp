#include "app/nodereadpacer.h"

#include <QElapsedTimer>
#include <QtTest>

class tst_NodeReadPacer : public QObject
{
    Q_OBJECT

private slots:
    void stormIsPaced();
    void nodesArePacedApart();
    void quietNodeIsReadAtOnce();
};

// Asks as fast as the loop turns for a second and a half: due at once, then once an interval.
void tst_NodeReadPacer::stormIsPaced()
{
    NodeReadPacer pacer(500);
    QSignalSpy due(&pacer, &NodeReadPacer::due);
    QElapsedTimer storm;
    storm.start();
    int asks = 0;
    while (!storm.hasExpired(1500)) {
        pacer.ask(QStringLiteral("192.0.2.1:80"));
        ++asks;
        QCoreApplication::processEvents();
    }
    QVERIFY(asks > 100);
    QVERIFY2(due.size() >= 3 && due.size() <= 4, qPrintable(QString::number(due.size())));
    // The last ask is not lost: it comes due once the interval has passed.
    QTRY_COMPARE(due.size(), int(storm.elapsed() / 500) + 1);
    QTest::qWait(700);
    QVERIFY(due.size() <= int(storm.elapsed() / 500) + 1);
}

void tst_NodeReadPacer::nodesArePacedApart()
{
    NodeReadPacer pacer(200);
    QSignalSpy due(&pacer, &NodeReadPacer::due);
    pacer.ask(QStringLiteral("a"));
    pacer.ask(QStringLiteral("b"));
    pacer.ask(QStringLiteral("a"));
    QCOMPARE(due.size(), 2);
    QTRY_COMPARE(due.size(), 3);
    QCOMPARE(due.last().first().toString(), QStringLiteral("a"));
}

void tst_NodeReadPacer::quietNodeIsReadAtOnce()
{
    NodeReadPacer pacer(100);
    QSignalSpy due(&pacer, &NodeReadPacer::due);
    pacer.ask(QStringLiteral("a"));
    QTest::qWait(150);
    pacer.ask(QStringLiteral("a"));
    QCOMPARE(due.size(), 2);
}

QTEST_GUILESS_MAIN(tst_NodeReadPacer)
#include "tst_nodereadpacer.moc"
