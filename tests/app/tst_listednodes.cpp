/*
 * Checks that ListedNodes finds a sender's node address, and a node's shown name, from the entries
 * of the two list models. One ListedNodes object lives through the whole test while rows are added
 * and removed, so its answers have to follow the models as they change.
 */
#include "app/listednodes.h"

#include "nmos/nmosclient.h"

#include <QStandardItemModel>
#include <QtTest>

namespace {

// Builds an entry as name (address-label), with the record under Qt::UserRole repeating that text.
void addSender(QStandardItemModel &model, const QString &id, const QString &address,
               const QString &node, const QString &label)
{
    const QString text = QStringLiteral("%1 (%2-%3)").arg(node, address, label);
    auto *item = new QStandardItem(text);
    item->setData(QVariant::fromValue(NmosClient::SenderConnection {id, label, {}, address, text}),
                  Qt::UserRole);
    model.appendRow(item);
}

} // namespace

class tst_ListedNodes : public QObject
{
    Q_OBJECT

private slots:
    void followsTheLists();
};

void tst_ListedNodes::followsTheLists()
{
    QStandardItemModel senders;
    QStandardItemModel receivers;
    ListedNodes nodes(&senders, &receivers);
    // Asked before any entry exists, this gives an empty string. The same question gets an address
    // further down, so the early answer must not stick.
    QCOMPARE(nodes.nodeOfSender("s1"), QString());

    // A node name may itself hold brackets and dashes.
    addSender(senders, "s1", "127.0.0.1:8080", "Studio (A-1)", "Cam-1");
    addSender(senders, "s2", "127.0.0.1:8081", "127.0.0.1", "Cam 2");
    // A node spoken to over https shows its address without the scheme.
    const QString tlsText = QStringLiteral("Secure (10.0.0.9:443-Cam (3))");
    // Built by hand because addSender() would put the record's address, scheme included, into the
    // text.
    auto *tls = new QStandardItem(tlsText);
    tls->setData(QVariant::fromValue(NmosClient::SenderConnection {
                     "s3", "Cam (3)", {}, "https://10.0.0.9:443", tlsText}),
                 Qt::UserRole);
    senders.appendRow(tls);
    const QString text = QStringLiteral("Wall (127.0.0.1:9000-Mon1)");
    auto *item = new QStandardItem(text);
    item->setData(
        QVariant::fromValue(NmosClient::ReceiverConnection {"r1", "Mon1", "127.0.0.1:9000", text}),
        Qt::UserRole);
    receivers.appendRow(item);
    // An entry without a record must not disturb the look-ups.
    receivers.appendRow(new QStandardItem("typed text without a record"));

    QCOMPARE(nodes.nodeOfSender("s1"), QStringLiteral("127.0.0.1:8080"));
    // Cutting at the first bracket would give just Studio; the name ends where the bracket with
    // the node's own address begins.
    QCOMPARE(nodes.nodeLabel("127.0.0.1:8080"), QStringLiteral("Studio (A-1)"));
    QCOMPARE(nodes.nodeLabel("127.0.0.1:8081"), QStringLiteral("127.0.0.1"));
    QCOMPARE(nodes.nodeOfSender("s3"), QStringLiteral("https://10.0.0.9:443"));
    QCOMPARE(nodes.nodeLabel("https://10.0.0.9:443"), QStringLiteral("Secure"));
    QCOMPARE(nodes.nodeLabel("127.0.0.1:9000"), QStringLiteral("Wall"));
    // A receiver's id is not found among the senders, though its entry is listed.
    QCOMPARE(nodes.nodeOfSender("r1"), QString());

    senders.removeRow(0);
    QCOMPARE(nodes.nodeOfSender("s1"), QString());
    QCOMPARE(nodes.nodeOfSender("s2"), QStringLiteral("127.0.0.1:8081"));
}

QTEST_GUILESS_MAIN(tst_ListedNodes)
#include "tst_listednodes.moc"
