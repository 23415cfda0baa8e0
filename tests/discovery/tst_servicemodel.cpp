/*
 * Checks the list model that shows discovered mDNS services: its rows, roles, change signals and
 * look-ups. The model is built on a server that sends nothing, and services are handed to its
 * slots by name, so each test decides exactly what arrives and when. Rows are identified by
 * instance name and type together, and the look-up by both must keep agreeing with the rows after
 * every removal.
 */
#include "discovery/servicemodel.h"

#include "mdns/abstractserver.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Fulfils the server interface without any traffic: queries go nowhere and no message ever comes
// in, so a model holds only what a test delivers.
class SilentServer : public QMdnsEngine::AbstractServer
{
public:
    void sendMessage(const QMdnsEngine::Message &) override { }
    void sendMessageToAll(const QMdnsEngine::Message &) override { }
};

QMdnsEngine::Service service(const QByteArray &name, const QByteArray &type,
                             const QByteArray &host = "host.local.")
{
    QMdnsEngine::Service s;
    s.setName(name);
    s.setType(type);
    s.setHostname(host);
    s.setPort(80);
    return s;
}

const QByteArray nodeType = "_nmos-node._tcp.local.";
const QByteArray httpType = "_http._tcp.local.";
} // namespace

// The browser's signals reach the model's slots; the tests deliver them directly.
class tst_ServiceModel : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndRoles();
    void updateAndRemovalByNameAndType();
    void removalsKeepArrivalOrderAndLookUps();
    void unknownInstancesAreIgnored();

private:
    // Calls the slot through the meta-object, so it need not be public, and a misspelt slot name
    // shows up as a failed QVERIFY. Model and test share a thread, so the slot has finished when
    // this returns. QVERIFY leaves only this helper; the calling test goes on.
    static void deliver(ServiceModel &model, const char *slot, const QMdnsEngine::Service &s)
    {
        QVERIFY(QMetaObject::invokeMethod(&model, slot, Q_ARG(QMdnsEngine::Service, s)));
    }
    // Outlives the models, which are local to the tests and hold on to its address.
    SilentServer server;
};

void tst_ServiceModel::rowsAndRoles()
{
    ServiceModel model(&server, nodeType);
    QCOMPARE(model.rowCount(), 0);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    deliver(model, "onServiceAdded", service("studio-a", nodeType));
    // Adding a known name and type again refreshes the row instead of inserting a second one: one
    // rowsInserted, one row, and the new host name in UserRole.
    deliver(model, "onServiceAdded", service("studio-a", nodeType, "again.local."));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(),
             QStringLiteral("studio-a (_nmos-node._tcp.local.)"));
    const QVariant user = model.data(model.index(0), Qt::UserRole);
    QCOMPARE(user.typeName(), "QMdnsEngine::Service");
    QCOMPARE(user.value<QMdnsEngine::Service>().hostname(), QByteArray("again.local."));
    QVERIFY(!model.data(model.index(0), Qt::ToolTipRole).isValid());
    // A row that does not exist gives an invalid QVariant, as an invalid index does.
    QVERIFY(!model.data(model.index(5), Qt::DisplayRole).isValid());
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
    QCOMPARE(model.findService("studio-a", nodeType), 0);
    // The look-up ignores case and the type's trailing dot, as "_NMOS-node._tcp.local" still finds
    // row 0.
    QCOMPARE(model.findService("STUDIO-A", "_NMOS-node._tcp.local"), 0);
    QCOMPARE(model.findService("studio-a", httpType), -1);
    QCOMPARE(model.findService("studio-b", nodeType), -1);
}

void tst_ServiceModel::updateAndRemovalByNameAndType()
{
    // This is the DNS-SD name for listing service types, and the model here holds services of
    // several types.
    ServiceModel model(&server, "_services._dns-sd._udp.local.");
    deliver(model, "onServiceAdded", service("shared", nodeType, "first.local."));
    deliver(model, "onServiceAdded", service("shared", httpType, "second.local."));
    deliver(model, "onServiceAdded", service("other", httpType));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The same instance name under another type is another service. Its text is unchanged,
    // so a sorting view need not move the row.
    deliver(model, "onServiceUpdated", service("shared", httpType, "moved.local."));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>({Qt::UserRole}));
    QCOMPARE(model.data(model.index(0), Qt::UserRole).value<QMdnsEngine::Service>().hostname(),
             QByteArray("first.local."));
    QCOMPARE(model.data(model.index(1), Qt::UserRole).value<QMdnsEngine::Service>().hostname(),
             QByteArray("moved.local."));
    // A name whose case changed has another text: every role changed.
    deliver(model, "onServiceUpdated", service("Other", httpType));
    // The update still finds row 2 because names are matched without regard to case. An empty role
    // list in dataChanged means that any role may have changed.
    QCOMPARE(changed.size(), 2);
    QVERIFY(changed.last().at(2).value<QVector<int>>().isEmpty());
    QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(),
             QStringLiteral("Other (_http._tcp.local.)"));

    // Removing row 0 moves the other "shared" up from row 1, so its data must now be found at row
    // 0.
    deliver(model, "onServiceRemoved", service("shared", nodeType));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), Qt::UserRole).value<QMdnsEngine::Service>().hostname(),
             QByteArray("moved.local."));
    deliver(model, "onServiceRemoved", service("other", httpType));
    QCOMPARE(model.rowCount(), 1);
}

void tst_ServiceModel::removalsKeepArrivalOrderAndLookUps()
{
    ServiceModel model(&server, nodeType);
    // Mirrors the expected rows: each add and removal is made here too, and the model is compared
    // with it at the end.
    QByteArrayList names;
    for (int i = 0; i < 8; ++i) {
        names << "node-" + QByteArray::number(i);
        deliver(model, "onServiceAdded", service(names.last(), nodeType));
    }
    // Takes away the first row, one from the middle, the last, and one from the middle again. Left
    // are 1, 2, 5 and 6, so "node-5" has to be found at row 2 instead of 5.
    for (const char *gone : {"node-0", "node-3", "node-7", "node-4"}) {
        deliver(model, "onServiceRemoved", service(gone, nodeType));
        names.removeOne(gone);
    }
    // An addition after removals goes to the end, at row 4, and not into a gap.
    deliver(model, "onServiceAdded", service("node-8", nodeType));
    names << "node-8";
    QCOMPARE(model.rowCount(), names.size());
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(model.findService(names.at(row), nodeType), row);
        QCOMPARE(model.data(model.index(row), Qt::UserRole).value<QMdnsEngine::Service>().name(),
                 names.at(row));
    }
    QCOMPARE(model.findService("node-3", nodeType), -1);
}

void tst_ServiceModel::unknownInstancesAreIgnored()
{
    ServiceModel model(&server, nodeType);
    deliver(model, "onServiceAdded", service("studio-a", nodeType));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // An update for an unknown instance does not add it, and a removal leaves the rows alone;
    // neither emits a signal.
    deliver(model, "onServiceUpdated", service("studio-x", nodeType));
    deliver(model, "onServiceRemoved", service("studio-x", nodeType));
    QVERIFY(changed.isEmpty());
    QVERIFY(removed.isEmpty());
    QCOMPARE(model.rowCount(), 1);
}

QTEST_MAIN(tst_ServiceModel)
#include "tst_servicemodel.moc"
