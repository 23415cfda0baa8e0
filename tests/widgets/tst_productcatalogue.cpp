/*
 * Checks the advertisement catalogue at two levels. A data-driven test takes its rows straight
 * from the catalogue, so each ad is held to the same content rules and a newly added ad is covered
 * without touching the test. A second test looks at the list as a whole, because repeats between
 * ads cannot show up while they are examined one by one.
 */
#include "widgets/productcatalogue.h"

#include <QImage>
#include <QSet>
#include <QUrl>
#include <QtTest>

// addColumn and QFETCH carry a whole ad through QVariant, which needs the type registered here.
Q_DECLARE_METATYPE(ProductAd)

class tst_ProductCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void distinct();
};

void tst_ProductCatalogue::entries_data()
{
    QTest::addColumn<ProductAd>("ad");
    for (const ProductAd &ad : productCatalogue())
        QTest::newRow(qPrintable(ad.title)) << ad;
}

void tst_ProductCatalogue::entries()
{
    QFETCH(ProductAd, ad);
    QVERIFY(!ad.title.isEmpty());
    QVERIFY2(ad.description.size() >= 126 && ad.description.size() <= 151,
             qPrintable(QString::number(ad.description.size())));
    QVERIFY(ad.description.endsWith(QLatin1Char('.')));

    // StrictMode turns a malformed link into an invalid one, where the default mode would try to
    // repair it.
    const QUrl link(ad.link, QUrl::StrictMode);
    QVERIFY(link.isValid());
    QCOMPARE(link.scheme(), QStringLiteral("https"));
    QCOMPARE(link.host(), QStringLiteral("www.velmora.example"));

    QVERIFY(ad.background.startsWith(QLatin1String(":/adbackgrounds/")));
    const QImage background(ad.background);
    QCOMPARE(background.size(), QSize(1920, 105));
    QVERIFY(background.hasAlphaChannel());
}

void tst_ProductCatalogue::distinct()
{
    const QVector<ProductAd> ads = productCatalogue();
    QCOMPARE(ads.size(), 8);
    // Sets drop repeats, so two ads sharing a link leave that set with 7 entries instead of 8.
    QSet<QString> titles, links, backgrounds;
    for (const ProductAd &ad : ads) {
        titles.insert(ad.title);
        links.insert(ad.link);
        backgrounds.insert(ad.background);
    }
    QCOMPARE(titles.size(), 8);
    QCOMPARE(links.size(), 8);
    QCOMPARE(backgrounds.size(), 8);
}

QTEST_MAIN(tst_ProductCatalogue)
#include "tst_productcatalogue.moc"
