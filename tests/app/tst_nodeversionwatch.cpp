/*
 * Feeds service announcements to a NodeVersionWatch by hand and counts its nodeChanged signals.
 * The first announcement sets the versions to compare with, the resolved URL gives the address to
 * report, and the next announcement is judged against both. In these cases a different sender or
 * receiver version raises the signal, while another list's version does not.
 */
#include "app/nodeversionwatch.h"

#include <QtTest>

namespace {

using Txt = QMap<QString, QString>;

Txt versions(const QString &senders, const QString &receivers)
{
    return {{"api_proto", "http"}, {"ver_snd", senders}, {"ver_rcv", receivers}, {"ver_flw", "0"}};
}

const QUrl studioUrl(QStringLiteral("http://192.0.2.7:8080/x-nmos/node/v1.3/self"));
const QString studioAddress = QStringLiteral("192.0.2.7:8080");

} // namespace

class tst_NodeVersionWatch : public QObject
{
    Q_OBJECT

private slots:
    void announcements_data();
    void announcements();
    void removedServiceIsForgotten();
};

void tst_NodeVersionWatch::announcements_data()
{
    QTest::addColumn<Txt>("next");
    QTest::addColumn<bool>("changed");
    QTest::newRow("receivers_bumped") << versions("0", "1") << true;
    QTest::newRow("senders_bumped") << versions("1", "0") << true;
    // A jump counts like a step of one: from 0 to 255 gives one signal.
    QTest::newRow("wrapped") << versions("0", "255") << true;
    QTest::newRow("same_again") << versions("0", "0") << false;
    Txt flows = versions("0", "0");
    // insert() replaces the "0" that versions() has put under this key.
    flows.insert("ver_flw", "1");
    QTest::newRow("other_list_bumped") << flows << false;
}

void tst_NodeVersionWatch::announcements()
{
    QFETCH(Txt, next);
    QFETCH(bool, changed);

    NodeVersionWatch watch;
    QSignalSpy spy(&watch, &NodeVersionWatch::nodeChanged);
    watch.serviceAnnounced("studio", versions("0", "0"));
    watch.serviceResolved("studio", studioUrl);
    watch.serviceAnnounced("studio", next);
    // Compared without waiting, so the signal has to be sent within serviceAnnounced() itself.
    QCOMPARE(spy.size(), changed ? 1 : 0);
    if (changed)
        QCOMPARE(spy.at(0).at(0).toString(), studioAddress);
}

void tst_NodeVersionWatch::removedServiceIsForgotten()
{
    NodeVersionWatch watch;
    QSignalSpy spy(&watch, &NodeVersionWatch::nodeChanged);
    watch.serviceAnnounced("studio", versions("0", "0"));
    watch.serviceResolved("studio", studioUrl);
    watch.serviceRemoved("studio");
    // Back with other values: a first sighting again, no change of a node already shown.
    watch.serviceAnnounced("studio", versions("3", "4"));
    QCOMPARE(spy.size(), 0);
}

QTEST_GUILESS_MAIN(tst_NodeVersionWatch)
#include "tst_nodeversionwatch.moc"
