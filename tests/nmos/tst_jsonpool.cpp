#include "nmos/jsonpool.h"

#include <QJsonDocument>
#include <QtTest>

class tst_JsonPool : public QObject
{
    Q_OBJECT

private slots:
    void equalValuesShareOneCopy();
};

void tst_JsonPool::equalValuesShareOneCopy()
{
    JsonPool pool;
    // Caps as a receiver brings them: part of its whole resource.
    const QJsonObject receiver
        = QJsonDocument::fromJson(R"({"id":"r1","label":"long enough to matter","caps":)"
                                  R"({"media_types":["video/raw"]}})")
              .object();
    const QJsonObject caps = receiver.value("caps").toObject();
    const QJsonObject same = QJsonDocument::fromJson(R"({"media_types":["video/raw"]})").object();
    const QJsonObject pooled = pool.take(caps);
    QCOMPARE(pooled, caps);
    QCOMPARE(pool.take(same), caps);
    QCOMPARE(pool.take(QJsonArray {1, 2}), (QJsonArray {1, 2}));
    QCOMPARE(pool.size(), 2);
    // Empty values are not pooled.
    QVERIFY(pool.take(QJsonObject()).isEmpty());
    QCOMPARE(pool.size(), 2);

    // A value goes with its last use, and not before.
    QVERIFY(!pool.drop(caps));
    QCOMPARE(pool.size(), 2);
    QVERIFY(pool.drop(same));
    QCOMPARE(pool.size(), 1);
    QVERIFY(pool.drop(QJsonArray {1, 2}));
    QCOMPARE(pool.size(), 0);
    // A drop with no use left changes nothing.
    QVERIFY(!pool.drop(QJsonArray {1, 2}));
    QCOMPARE(pool.size(), 0);
}

QTEST_GUILESS_MAIN(tst_JsonPool)
#include "tst_jsonpool.moc"
