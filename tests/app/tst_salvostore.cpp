/*
 * Checks that salvos written through QSettings come back in a new store object, that an import
 * replaces entries by name, and that text which does not parse is preserved under a second key.
 * The tests share one persistent settings location, which init empties before each of them, so
 * none depends on what another left.
 */
#include "app/salvostore.h"

#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

namespace {
QSettings store()
{
    // QSettings cannot be copied, so returning it by value relies on the guaranteed elision of
    // C++17.
    return QSettings(QStringLiteral("Velmora"), QStringLiteral("VelmoraPatchdeck"));
}

const Salvo studioA {
    QStringLiteral("Studio A"),
    {{QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"), QStringLiteral("Monitor"),
      QStringLiteral("a1b2c3d4-0000-4000-8000-0000000000f1"), QStringLiteral("Cam")}}};
const Salvo studioB {
    QStringLiteral("Studio B"),
    {{QStringLiteral("a1b2c3d4-0000-4000-8000-000000000002"), QString(), QString(), QString()}}};
} // namespace

class tst_SalvoStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void survivesRestart();
    void importReplacesByName();
    void unreadableStoreIsKeptAside();
};

void tst_SalvoStore::init()
{
    store().clear();
}

void tst_SalvoStore::survivesRestart()
{
    {
        QSettings settings = store();
        SalvoStore salvos(&settings);
        salvos.load();
        QSignalSpy changed(&salvos, &SalvoStore::changed);
        salvos.put(studioA);
        salvos.put(studioB);
        QVERIFY(salvos.remove(studioB.name));
        QVERIFY(!salvos.remove(QStringLiteral("nobody")));
        // Two puts and the one removal that found its name give 3; removing an unknown name emits
        // nothing.
        QCOMPARE(changed.count(), 3);
    }
    QSettings settings = store();
    SalvoStore salvos(&settings);
    salvos.load();
    QCOMPARE(salvos.salvos(), QList<Salvo> {studioA});
}

void tst_SalvoStore::importReplacesByName()
{
    QSettings settings = store();
    SalvoStore salvos(&settings);
    salvos.put(studioA);
    Salvo changedA = studioA;
    // The name stays "Studio A", so the import has to overwrite that entry in its place and append
    // only Studio B.
    changedA.routes.first().senderId.clear();
    salvos.putAll({changedA, studioB});
    QCOMPARE(salvos.salvos(), (QList<Salvo> {changedA, studioB}));
}

void tst_SalvoStore::unreadableStoreIsKeptAside()
{
    const QString damaged = QStringLiteral("{\"version\": 1, \"salvos\": [");
    store().setValue(QStringLiteral("salvos"), damaged);

    QSettings settings = store();
    SalvoStore salvos(&settings);
    // Must be registered before load, and the test fails if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Salvos: the stored salvos do not read, kept as "
                                            "salvosUnreadable - Line 1: not valid JSON"));
    salvos.load();
    QVERIFY(salvos.salvos().isEmpty());
    // The next save cannot lose what the operator had.
    salvos.put(studioA);
    QCOMPARE(store().value(QStringLiteral("salvosUnreadable")).toString(), damaged);
}

QTEST_GUILESS_MAIN(tst_SalvoStore)
#include "tst_salvostore.moc"
