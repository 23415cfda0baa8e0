/*
 * Checks how PlantStore takes in a PlantDelta: a small one lands whole inside apply() with a
 * single changed signal, while a large one is spread over turns of the event loop. So the first
 * test asserts straight after the call, and the second has to wait with QTRY_COMPARE. The second
 * also applies a further change while the large one is under way, and that change must take effect
 * after it, in the order of the calls.
 */
#include "app/plantstore.h"

#include "support/plantfixture.h"

#include <QSignalSpy>
#include <QtTest>

class tst_PlantStore : public QObject
{
    Q_OBJECT

private slots:
    void smallChangeAtOnce();
    void largeChangeOverTurns();
};

namespace {

// The fixture's plant with this many more receivers on its receiver device, replacing
// whatever the store held.
PlantDelta largePlant(const PlantFixture &fixture, int extraReceivers)
{
    PlantDelta delta = fixture.delta();
    const QString device = fixture.id(QStringLiteral("devices"), QStringLiteral("rx-device"));
    for (int i = 0; i < extraReceivers; ++i) {
        // The counter fills the first eight hex digits, so i = 10 gives
        // 0000000a-0000-4000-8000-00000000ffff. The ids have to differ, since the totals checked
        // later count each extra receiver once.
        delta.receivers.append(
            {QStringLiteral("%1-0000-4000-8000-00000000ffff").arg(i, 8, 16, QLatin1Char('0')),
             QStringLiteral("Extra %1").arg(i),
             device,
             QStringLiteral("urn:x-nmos:format:video"),
             QString(),
             false,
             {}});
    }
    return delta;
}

} // namespace

void tst_PlantStore::smallChangeAtOnce()
{
    const PlantFixture fixture;
    PlantStore plant;
    QSignalSpy changed(&plant, &PlantSource::changed);
    plant.apply(fixture.delta());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(plant.snapshot().receivers().size(), 6);
}

void tst_PlantStore::largeChangeOverTurns()
{
    const PlantFixture fixture;
    PlantStore plant;
    // A receiver the large change does not list: it goes.
    PlantDelta stale;
    stale.receivers.append({QStringLiteral("0000abcd-0000-4000-8000-00000000abcd"),
                            QStringLiteral("Stale"),
                            {},
                            {},
                            {},
                            false,
                            {}});
    plant.apply(stale);
    QSignalSpy changed(&plant, &PlantSource::changed);

    const int extra = 2 * PlantStore::recordsPerTurn;
    plant.apply(largePlant(fixture, extra));
    // Not within the call: the window keeps its turns.
    QVERIFY(plant.snapshot().receivers().size() < 6 + extra);
    // A later change waits for the large one's last slice.
    const QString monitorA = fixture.id(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    PlantDelta later;
    // The large change lists Monitor A too: if this removal ran ahead of the slice that brings it,
    // the receiver would come back.
    later.removed.append({QueryResourceType::Receivers, monitorA});
    plant.apply(later);

    QTRY_COMPARE(plant.snapshot().receivers().size(), 6 + extra - 1);
    // The spy was set up before just two apply() calls, so more than two signals mean the large
    // change was announced in parts.
    QVERIFY(changed.size() > 2);
    QVERIFY(!plant.snapshot().receivers().contains(monitorA));
    QVERIFY(!plant.snapshot().receivers().contains(
        QStringLiteral("0000abcd-0000-4000-8000-00000000abcd")));
    // Five of the fixture's six receivers are on rx-device, and the removed Monitor A was one of
    // them.
    QCOMPARE(
        plant.snapshot()
            .receiversOfDevice(fixture.id(QStringLiteral("devices"), QStringLiteral("rx-device")))
            .size(),
        5 + extra - 1);
}

QTEST_MAIN(tst_PlantStore)
#include "tst_plantstore.moc"
