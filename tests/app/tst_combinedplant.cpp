/*
 * Checks how CombinedPlant joins two stores, a registry's and the nodes', into one snapshot. The
 * tests feed deltas to the PlantStores, then read the joined snapshot and the changed signals
 * caught by a QSignalSpy. The fixture has 6 receivers, so a count of 7 means that one came from
 * the registry alone.
 */
#include "app/combinedplant.h"

#include "app/plantstore.h"
#include "support/plantfixture.h"

#include <QSignalSpy>
#include <QtTest>

class tst_CombinedPlant : public QObject
{
    Q_OBJECT

private slots:
    void oneSourceIsThePlant();
    void firstSourceWins();
    void registryReplacedWhole();
};

void tst_CombinedPlant::oneSourceIsThePlant()
{
    const PlantFixture fixture;
    PlantStore registry;
    PlantStore nodes;
    CombinedPlant plant(&registry, &nodes);
    QSignalSpy changed(&plant, &PlantSource::changed);
    nodes.apply(fixture.delta());
    QCOMPARE(changed.size(), 1);
    // No copy while one source holds records.
    QCOMPARE(&plant.snapshot(), &nodes.snapshot());
    QCOMPARE(plant.snapshot().receivers().size(), 6);
}

void tst_CombinedPlant::firstSourceWins()
{
    const PlantFixture fixture;
    PlantStore registry;
    PlantStore nodes;
    // Applied before the CombinedPlant exists, so the plant has to take in what a store already
    // holds, and the spy counts the registry's change alone.
    nodes.apply(fixture.delta());
    CombinedPlant plant(&registry, &nodes);
    QSignalSpy changed(&plant, &PlantSource::changed);

    // The registry knows Monitor A under another label, and one receiver the nodes do not.
    QJsonObject monitor
        = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    monitor.insert(QStringLiteral("label"), QStringLiteral("Monitor A (registry)"));
    QJsonObject extra = monitor;
    extra.insert(QStringLiteral("id"), QStringLiteral("000000ff-0000-4000-8000-0000000000ff"));
    PlantDelta delta;
    // One record under an id the nodes have and one under a new id: 6 + 2 - 1 shared makes 7
    // receivers.
    delta.receivers = {plantReceiverOf(monitor), plantReceiverOf(extra)};
    registry.apply(delta);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(plant.snapshot().receivers().size(), 7);
    QCOMPARE(plant.snapshot().receivers().value(monitor.value("id").toString()).label,
             QStringLiteral("Monitor A (registry)"));

    // Once the registry no longer lists it, the nodes' record shows again.
    PlantDelta gone;
    gone.removed.append({QueryResourceType::Receivers, monitor.value("id").toString()});
    registry.apply(gone);
    QCOMPARE(plant.snapshot().receivers().value(monitor.value("id").toString()).label,
             QStringLiteral("Monitor A"));
    // The change names Monitor A alone: the extra receiver is still listed by the registry and is
    // untouched.
    QCOMPARE(changed.last().at(0).value<PlantChange>().receivers,
             QSet<QString>({monitor.value("id").toString()}));
}

// A registry given up and another one's plant taken as a whole: its records join the nodes'
// ones, and what only the old registry listed goes.
void tst_CombinedPlant::registryReplacedWhole()
{
    const PlantFixture fixture;
    PlantStore registry;
    PlantStore nodes;
    nodes.apply(fixture.delta());
    const QJsonObject monitor
        = fixture.resource(QStringLiteral("receivers"), QStringLiteral("Monitor A"));
    QJsonObject old = monitor;
    old.insert(QStringLiteral("id"), QStringLiteral("000000fe-0000-4000-8000-0000000000fe"));
    PlantDelta first;
    first.receivers = {plantReceiverOf(old)};
    registry.apply(first);
    CombinedPlant plant(&registry, &nodes);
    QCOMPARE(plant.snapshot().receivers().size(), 7);

    PlantDelta dropped;
    const QVector<QueryResourceType> &types = allQueryResourceTypes();
    // Replacing the types with a delta that has no records empties the registry, so the plant is
    // back to the nodes' 6 receivers.
    dropped.replaced = QSet<QueryResourceType>(types.cbegin(), types.cend());
    registry.apply(dropped);
    QJsonObject next = monitor;
    next.insert(QStringLiteral("id"), QStringLiteral("000000ff-0000-4000-8000-0000000000ff"));
    PlantSnapshot read;
    PlantDelta listed;
    listed.receivers = {plantReceiverOf(next)};
    read.apply(listed);
    // Made after the drop, so that just the signal from adopt() is counted.
    QSignalSpy changed(&plant, &PlantSource::changed);
    registry.adopt(read);
    QCOMPARE(changed.size(), 1);
    // The change is not marked whole, though the registry took its records as a whole.
    QVERIFY(!changed.first().at(0).value<PlantChange>().whole);
    QCOMPARE(plant.snapshot().receivers().size(), 7);
    QVERIFY(plant.snapshot().receivers().contains(next.value("id").toString()));
    QVERIFY(!plant.snapshot().receivers().contains(old.value("id").toString()));
}

QTEST_MAIN(tst_CombinedPlant)
#include "tst_combinedplant.moc"
