#include "guimonitor.h"

#include <QCoreApplication>
#include <QThread>
#include <QtTest>

// The benchmark's phases are charged with the stalls that happened in them.
class TestGuiMonitor : public QObject
{
    Q_OBJECT

private slots:
    void stallEndingAtThePhaseBelongsToIt();
    void stallAfterThePhaseBelongsToTheNext();
};

// A loop that never returns to the event loop (keys typed one after another) ends as its
// phase does: no tick has seen the stall yet.
void TestGuiMonitor::stallEndingAtThePhaseBelongsToIt()
{
    GuiMonitor monitor;
    monitor.reset();
    QThread::msleep(200);
    QVERIFY(monitor.takePhaseGapMs() >= 200);
    QThread::msleep(5);
    QCoreApplication::processEvents();
    QVERIFY2(monitor.takePhaseGapMs() < 150, "the earlier phase's stall came back");
    QVERIFY(monitor.largestGapMs() >= 200);
}

void TestGuiMonitor::stallAfterThePhaseBelongsToTheNext()
{
    GuiMonitor monitor;
    monitor.reset();
    QVERIFY(monitor.takePhaseGapMs() < 150);
    QThread::msleep(200);
    QCoreApplication::processEvents();
    QVERIFY(monitor.takePhaseGapMs() >= 200);
}

QTEST_GUILESS_MAIN(TestGuiMonitor)
#include "tst_guimonitor.moc"
