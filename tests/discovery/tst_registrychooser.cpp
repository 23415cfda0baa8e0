/*
 * Checks how announcements of a query API become registry candidates and in which order a chooser
 * hands them out. The rows build announcements with small helpers, the static accept() turns each
 * into a candidate or rejects it, and accepted ones are offered to a chooser whose order() or
 * best() is compared with the expected names. No chooser outlives the function or loop pass that
 * made it, so failure marks do not carry over.
 */
#include "discovery/registrychooser.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The defaults describe an announcement that is accepted, so a row passes only what it is about.
// Arguments are positional: a row that changes auth has to spell out version and proto too. The
// source keeps its type's default, which unicast() overrides.
QueryApiAnnouncement announcement(const QString &name, const QString &pri,
                                  const QString &version = QStringLiteral("v1.2,v1.3"),
                                  const QString &proto = QStringLiteral("http"),
                                  const QString &auth = QStringLiteral("false"))
{
    return {name,
            {QStringLiteral("192.0.2.1")},
            8870,
            {{QStringLiteral("pri"), pri},
             {QStringLiteral("api_ver"), version},
             {QStringLiteral("api_proto"), proto},
             {QStringLiteral("api_auth"), auth}}};
}

QueryApiAnnouncement unicast(QueryApiAnnouncement announced)
{
    announced.source = RegistrySource::UnicastDns;
    return announced;
}

QueryApiAnnouncement at(QueryApiAnnouncement announced, const QStringList &hosts)
{
    announced.hosts = hosts;
    return announced;
}

QStringList names(const QList<RegistryCandidate> &candidates)
{
    QStringList list;
    for (const RegistryCandidate &candidate : candidates)
        list.append(candidate.name);
    return list;
}

} // namespace

class tst_RegistryChooser : public QObject
{
    Q_OBJECT

private slots:
    void accept_data();
    void accept();
    void order_data();
    void order();
    void failoverOrder();
    void equalPrioritiesAtRandom();
};

void tst_RegistryChooser::accept_data()
{
    // An empty baseUrl together with empty hosts stands for an announcement that is rejected.
    QTest::addColumn<QueryApiAnnouncement>("announced");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QStringList>("hosts"); // of every URL, in the order they are tried

    QTest::newRow("http") << announcement("a", "10") << "http://192.0.2.1:8870/x-nmos/query/v1.3"
                          << QStringList {"192.0.2.1"};
    QTest::newRow("https") << announcement("a", "10", "v1.3", "https")
                           << "https://192.0.2.1:8870/x-nmos/query/v1.3"
                           << QStringList {"192.0.2.1"};
    // A priority of 150 still makes a candidate; holding development registries back is left to
    // the chooser's order.
    QTest::newRow("development_pri")
        << announcement("a", "150") << "http://192.0.2.1:8870/x-nmos/query/v1.3"
        << QStringList {"192.0.2.1"};
    QTest::newRow("error_no_v13") << announcement("a", "10", "v1.0,v1.1,v1.2") << ""
                                  << QStringList();
    // "v1.30" begins with "v1.3", so versions have to be compared whole, not by prefix or
    // substring.
    QTest::newRow("error_v13_prefix_only")
        << announcement("a", "10", "v1.30") << "" << QStringList();
    QTest::newRow("error_other_proto")
        << announcement("a", "10", "v1.3", "file") << "" << QStringList();
    QTest::newRow("error_auth_true")
        << announcement("a", "10", "v1.3", "http", "true") << "" << QStringList();
    // The key is present with an empty value here, which is rejected just as "true" is.
    QTest::newRow("error_auth_missing")
        << announcement("a", "10", "v1.3", "http", "") << "" << QStringList();
    QTest::newRow("error_pri_text") << announcement("a", "high") << "" << QStringList();
    // The IPv4 address moves to the front and gives the base URL, while the two IPv6 addresses
    // keep their order. The link-local one keeps its zone "%eth0", without which it could not be
    // reached.
    QTest::newRow("ipv4_before_ipv6")
        << at(announcement("a", "10"), {"fe80::1%eth0", "192.0.2.1", "2001:db8::1"})
        << "http://192.0.2.1:8870/x-nmos/query/v1.3"
        << QStringList {"192.0.2.1", "fe80::1%eth0", "2001:db8::1"};
    QTest::newRow("host_name") << at(announcement("a", "10"), {"registry.example.com"})
                               << "http://registry.example.com:8870/x-nmos/query/v1.3"
                               << QStringList {"registry.example.com"};
    QTest::newRow("error_no_address") << at(announcement("a", "10"), {}) << "" << QStringList();
    // Zero is the lowest usable priority: order_data() has an "a" with "0" that is accepted.
    QTest::newRow("error_pri_negative") << announcement("a", "-1") << "" << QStringList();
}

void tst_RegistryChooser::accept()
{
    QFETCH(QueryApiAnnouncement, announced);
    QFETCH(QString, baseUrl);
    QFETCH(QStringList, hosts);
    // A rejected announcement is mapped to an empty string and an empty list, so good and bad rows
    // go through the same two comparisons.
    const std::optional<RegistryCandidate> candidate = RegistryChooser::accept(announced);
    QCOMPARE(candidate ? candidate->baseUrl.toString() : QString(), baseUrl);
    QStringList tried;
    for (const QUrl &url : candidate ? candidate->urls : QList<QUrl>())
        tried.append(url.host());
    QCOMPARE(tried, hosts);
}

void tst_RegistryChooser::order_data()
{
    QTest::addColumn<QList<QueryApiAnnouncement>>("announced");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("lower_pri_first")
        << QList<QueryApiAnnouncement> {announcement("c", "30"), announcement("a", "0"),
                                        announcement("b", "20")}
        << QStringList {"a", "b", "c"};
    // Found by unicast DNS-SD, the default AMWA recommends: first among equal priorities.
    QTest::newRow("unicast_first_among_equals")
        << QList<QueryApiAnnouncement> {announcement("m", "10"), unicast(announcement("u", "10")),
                                        unicast(announcement("later", "20"))}
        << QStringList {"u", "m", "later"};
    // The limit lies between 99 and 100: one usable registry at 99 or below removes those from 100
    // up from the list altogether.
    QTest::newRow("development_hidden_by_live")
        << QList<QueryApiAnnouncement> {announcement("dev", "100"), announcement("live", "99")}
        << QStringList {"live"};
    QTest::newRow("development_when_alone")
        << QList<QueryApiAnnouncement> {announcement("dev2", "200"), announcement("dev1", "100")}
        << QStringList {"dev1", "dev2"};
    // "old" and "locked" would lead with 0 and 1, but accept() drops them before they reach the
    // chooser.
    QTest::newRow("unusable_left_out") << QList<QueryApiAnnouncement> {
        announcement("old", "0", "v1.2"), announcement("locked", "1", "v1.3", "http", "true"),
        announcement("ok", "50")} << QStringList {"ok"};
    // "old" has a live priority but offers only v1.2, so it is never offered and cannot hide
    // "dev".
    QTest::newRow("unusable_live_does_not_hide_development")
        << QList<QueryApiAnnouncement> {announcement("old", "0", "v1.2"),
                                        announcement("dev", "100")}
        << QStringList {"dev"};
}

void tst_RegistryChooser::order()
{
    QFETCH(QList<QueryApiAnnouncement>, announced);
    QFETCH(QStringList, expected);
    RegistryChooser chooser;
    for (const QueryApiAnnouncement &entry : announced) {
        if (const auto candidate = RegistryChooser::accept(entry))
            chooser.offer(*candidate);
    }
    QCOMPARE(names(chooser.order()), expected);
}

void tst_RegistryChooser::failoverOrder()
{
    RegistryChooser chooser;
    for (const auto &entry : {announcement("a", "0"), announcement("b", "10"),
                              announcement("c", "20"), announcement("dev", "100")})
        chooser.offer(*RegistryChooser::accept(entry));

    QStringList tried;
    // best() passes over failed names, so marking each one is what moves the loop on. It ends when
    // "a", "b" and "c" have failed, although "dev" has not.
    while (const auto best = chooser.best()) {
        tried.append(best->name);
        chooser.markFailed(best->name);
    }
    // A failed live plant does not move over to a development registry.
    QCOMPARE(tried, (QStringList {"a", "b", "c"}));

    // Offering a name again lifts its failure mark. "b" wins over "a" here in spite of 10 against
    // 0, because "a" is still marked until clearFailures().
    chooser.offer(*RegistryChooser::accept(announcement("b", "10")));
    QCOMPARE(chooser.best()->name, QStringLiteral("b"));
    chooser.clearFailures();
    QCOMPARE(chooser.best()->name, QStringLiteral("a"));
}

void tst_RegistryChooser::equalPrioritiesAtRandom()
{
    QSet<QString> firsts;
    // Fixed seeds make the result repeatable. Over 32 of them "x", "y" and "z" must each come
    // first at least once, while "late" with priority 6 stays last every time. With a fair shuffle
    // a given name would miss the front in all 32 with a chance of (2/3)^32, about two in a
    // million.
    for (quint32 seed = 1; seed <= 32; ++seed) {
        // The chooser gets a pointer to this generator, so it is declared first and destroyed
        // last.
        QRandomGenerator random(seed);
        RegistryChooser chooser(&random);
        for (const auto &entry : {announcement("x", "5"), announcement("y", "5"),
                                  announcement("z", "5"), announcement("late", "6")})
            chooser.offer(*RegistryChooser::accept(entry));
        const QStringList order = names(chooser.order());
        QCOMPARE(order.last(), QStringLiteral("late"));
        firsts.insert(order.first());
    }
    QCOMPARE(firsts.size(), 3);
}

QTEST_GUILESS_MAIN(tst_RegistryChooser)
#include "tst_registrychooser.moc"
