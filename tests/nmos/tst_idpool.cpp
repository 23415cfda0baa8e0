/*
 * Checks that IdPool hands out one shared text for equal ids and counts their uses: each take()
 * adds a use, each drop() removes one, and the text leaves the pool with the last.
 */
#include "nmos/idpool.h"

#include <QtTest>

class tst_IdPool : public QObject
{
    Q_OBJECT

private slots:
    void oneTextPerId();
    void textGoesWithItsLastUse();
    void emptyIdNotPooled();
};

// Two reads of one id, each its own text, come back as one.
void tst_IdPool::oneTextPerId()
{
    IdPool pool;
    const QString first = pool.take(QStringLiteral("b58aae65-1913-4f7b-aae2-2377446dd639"));
    const QString second
        = pool.take(QString::fromUtf8("b58aae65-1913-4f7b-aae2-2377446dd639").toLower());
    QCOMPARE(second, first);
    // Equal text would not prove sharing; equal data pointers show that both strings use one
    // buffer.
    QCOMPARE(second.constData(), first.constData());
    QCOMPARE(pool.take(QStringLiteral("other")), QStringLiteral("other"));
    QCOMPARE(pool.size(), 2);
}

void tst_IdPool::textGoesWithItsLastUse()
{
    IdPool pool;
    pool.take(QStringLiteral("a"));
    pool.take(QStringLiteral("a"));
    pool.drop(QStringLiteral("a"));
    // Two takes and one drop leave one use, so the entry must still be there.
    QCOMPARE(pool.size(), 1);
    pool.drop(QStringLiteral("a"));
    QCOMPARE(pool.size(), 0);
    // An id never taken, or already gone, changes nothing.
    pool.drop(QStringLiteral("a"));
    pool.drop(QStringLiteral("b"));
    QCOMPARE(pool.size(), 0);
}

void tst_IdPool::emptyIdNotPooled()
{
    IdPool pool;
    QVERIFY(pool.take(QString()).isEmpty());
    pool.drop(QString());
    QCOMPARE(pool.size(), 0);
}

QTEST_APPLESS_MAIN(tst_IdPool)
#include "tst_idpool.moc"
