/*
 * Checks that sameName(), which compares two DNS names directly, agrees with comparing their
 * foldName() results, over rows that differ in case, final dot, escapes and length.
 */
#include "mdns/dns.h"

#include <QtTest>

using namespace QMdnsEngine;

class tst_Dns : public QObject
{
    Q_OBJECT

private slots:
    void sameNameAsFolded_data();
    void sameNameAsFolded();
};

void tst_Dns::sameNameAsFolded_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");

    QTest::newRow("final_dot_optional")
        << QByteArray("Studio-A.local") << QByteArray("studio-a.local.") << true;
    // The bytes are É and é in UTF-8. Only ASCII letters lose their case, so the names stay
    // different.
    QTest::newRow("letters_only_fold")
        << QByteArray("caf\xc3\x89.local.") << QByteArray("caf\xc3\xa9.local.") << false;
    QTest::newRow("other_name") << QByteArray("studio-a.local.") << QByteArray("studio-b.local.")
                                << false;
    QTest::newRow("longer") << QByteArray("a.local.") << QByteArray("a.local.local.") << false;
    // An escaped dot is part of the last label, not its end.
    QTest::newRow("escaped_dot") << QByteArray("a\\.") << QByteArray("a\\..") << true;
    // The backslash makes the dot part of the label, so dropping it as a final dot would wrongly
    // match a.
    QTest::newRow("escaped_dot_is_not_final") << QByteArray("a\\.") << QByteArray("a") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray(".") << true;
}

// Responders compare names without folding copies of them; the answer is foldName()'s.
void tst_Dns::sameNameAsFolded()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    QCOMPARE(foldName(a) == foldName(b), same);
    QCOMPARE(sameName(a, b), same);
    // Swapped as well, since a missing final dot or a longer name may stand on either side.
    QCOMPARE(sameName(b, a), same);
}

QTEST_MAIN(tst_Dns)
#include "tst_dns.moc"
