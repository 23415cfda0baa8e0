/*
 * Checks which search domains are read from the text of a resolv.conf. Each row gives the raw
 * bytes and the list searchDomainsOfResolvConf() must return, in order.
 */
#include "discovery/searchdomains.h"

#include <QtTest>

class tst_SearchDomains : public QObject
{
    Q_OBJECT

private slots:
    void resolvConf_data();
    void resolvConf();
};

void tst_SearchDomains::resolvConf_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("domains");
    QTest::newRow("search") << QByteArray("nameserver 192.0.2.53\nsearch plant.example example\n")
                            << QStringList {"plant.example", "example"};
    // The trailing dot of a fully qualified name is removed.
    QTest::newRow("domain") << QByteArray("domain plant.example.\n")
                            << QStringList {"plant.example"};
    // A later line replaces an earlier one whichever of the two keywords it uses; the lists are
    // not joined.
    QTest::newRow("last_line_wins")
        << QByteArray("search a.example\ndomain b.example\nsearch c.example d.example\n")
        << QStringList {"c.example", "d.example"};
    QTest::newRow("tabs_and_comment")
        << QByteArray("search\tplant.example  # the plant\n") << QStringList {"plant.example"};
    // "local." is dropped even with its dot, and the repeated domain is kept once.
    QTest::newRow("local_left_out") << QByteArray("search local. plant.example plant.example\n")
                                    << QStringList {"plant.example"};
    // The seventh domain, "g", is cut off.
    QTest::newRow("at_most_six") << QByteArray("search a b c d e f g\n")
                                 << QStringList {"a", "b", "c", "d", "e", "f"};
    QTest::newRow("none") << QByteArray("nameserver 192.0.2.53\noptions ndots:2\n")
                          << QStringList();
    // A keyword without a value gives an empty list, not a list with an empty domain.
    QTest::newRow("error_keyword_alone") << QByteArray("search\n") << QStringList();
}

void tst_SearchDomains::resolvConf()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, domains);
    QCOMPARE(searchDomainsOfResolvConf(text), domains);
}

QTEST_GUILESS_MAIN(tst_SearchDomains)
#include "tst_searchdomains.moc"
