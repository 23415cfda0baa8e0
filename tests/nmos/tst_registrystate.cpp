#include "nmos/registrystate.h"

#include "nmos/plantsnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject senderOf(const QString &id, const QString &label)
{
    return {{"id", id}, {"label", label}};
}

QueryListing senders(const QVector<QJsonObject> &resources, bool complete)
{
    QueryListing listing;
    listing.type = QueryResourceType::Senders;
    listing.resources = resources;
    listing.complete = complete;
    return listing;
}

// The labels of the senders a to d the state holds.
QStringList labels(const RegistryState &state)
{
    QStringList list;
    for (const char *id : {"a", "b", "c", "d"}) {
        if (const auto sender = state.sender(id))
            list.append(sender->label);
    }
    list.sort();
    return list;
}

} // namespace

class tst_RegistryState : public QObject
{
    Q_OBJECT

private slots:
    void listings();
    void listingsTakenUpPageByPage();
    void grains();
    void touchedNodesAndTheirEntries();
    void devicesSharingControls();
    void plantRecords();
};

void tst_RegistryState::listings()
{
    RegistryState state;
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, true));
    // A bad or partial listing only adds and updates.
    state.apply(senders({senderOf("b", "B2"), senderOf("c", "C")}, false));
    QCOMPARE(labels(state), (QStringList {"A", "B2", "C"}));
    // A complete one is the whole list.
    state.apply(senders({senderOf("c", "C")}, true));
    QCOMPARE(labels(state), QStringList {"C"});
    QVERIFY(!state.hasNode("a") && state.nodeOfSender("a").isEmpty());
}

void tst_RegistryState::listingsTakenUpPageByPage()
{
    RegistryState state;
    // The last page of a complete listing, with every id its earlier pages had.
    const auto last = [](const QVector<QJsonObject> &resources, const QSet<QString> &ids) {
        QueryListing listing = senders(resources, true);
        listing.ids = ids;
        return listing;
    };
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, false));
    state.apply(last({senderOf("c", "C")}, {"a", "b", "c"}));
    QCOMPARE(labels(state), (QStringList {"A", "B", "C"}));

    // A relisting leaves out what is gone, whichever page it was on before.
    state.apply(senders({senderOf("a", "A")}, false));
    state.apply(last({senderOf("d", "D")}, {"a", "d"}));
    QCOMPARE(labels(state), (QStringList {"A", "D"}));

    // A later page's resource is the list's, however an earlier page had it.
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, false));
    state.apply(last({senderOf("a", "A2")}, {"a", "b"}));
    QCOMPARE(labels(state), (QStringList {"A2", "B"}));

    // A grain's removal after the page is newer than the page: the list does not bring it back.
    state.apply(senders({senderOf("a", "A")}, false));
    state.apply(QueryResourceType::Senders, {{ResourceChange::Removed, "a", senderOf("a", "A")}});
    state.apply(last({senderOf("d", "D")}, {"a", "d"}));
    QCOMPARE(labels(state), QStringList {"D"});
}

void tst_RegistryState::grains()
{
    RegistryState state;
    state.apply(senders({senderOf("a", "A"), senderOf("b", "B")}, true));
    QSet<QString> changed;
    state.apply(QueryResourceType::Senders,
                {{ResourceChange::Added, "c", senderOf("c", "C")},
                 {ResourceChange::Modified, "a", senderOf("a", "A renamed")},
                 {ResourceChange::Removed, "b", senderOf("b", "B")},
                 {ResourceChange::Sync, "d", senderOf("d", "D")}},
                &changed);
    QCOMPARE(labels(state), (QStringList {"A renamed", "C", "D"}));
    QCOMPARE(changed, (QSet<QString> {"a", "b", "c", "d"}));
    // What is known already, and the removal of what is not, change nothing.
    changed.clear();
    state.apply(QueryResourceType::Senders,
                {{ResourceChange::Sync, "c", senderOf("c", "C")},
                 {ResourceChange::Modified, "a", senderOf("a", "A renamed")},
                 {ResourceChange::Removed, "b", senderOf("b", "B")},
                 {ResourceChange::Sync, "e", senderOf("e", "E")}},
                &changed);
    QCOMPARE(changed, QSet<QString> {"e"});
}

void tst_RegistryState::touchedNodesAndTheirEntries()
{
    RegistryState state;
    const auto listing = [](QueryResourceType type, const QVector<QJsonObject> &resources) {
        QueryListing list;
        list.type = type;
        list.resources = resources;
        list.complete = true;
        return list;
    };
    const QJsonObject endpoints {
        {"endpoints",
         QJsonArray {QJsonObject {{"host", "10.0.0.2"}, {"port", 80}, {"protocol", "http"}}}}};
    state.apply(listing(QueryResourceType::Nodes,
                        {{{"id", "n1"}, {"label", "One"}, {"api", endpoints}},
                         {{"id", "n2"}, {"label", "Two"}, {"api", endpoints}}}));
    state.apply(listing(QueryResourceType::Devices,
                        {{{"id", "d1"}, {"node_id", "n1"}}, {{"id", "d2"}, {"node_id", "n2"}}}));
    state.apply(
        listing(QueryResourceType::Flows, {{{"id", "f1"}, {"format", "urn:x-nmos:format:video"}}}));
    QCOMPARE(state.apply(listing(
                 QueryResourceType::Senders,
                 {{{"id", "s1"}, {"label", "Cam"}, {"device_id", "d1"}, {"flow_id", "f1"}},
                  {{"id", "s2"}, {"label", "Cam"}, {"device_id", "d2"}, {"flow_id", "f1"}}})),
             (QSet<QString> {"n1", "n2"}));
    QCOMPARE(state.entriesOf("n1").senders.size(), 1);

    // A relabel touches its own node only and renames the entry.
    const QSet<QString> touched = state.apply(
        QueryResourceType::Senders,
        {{ResourceChange::Modified,
          "s1",
          {{"id", "s1"}, {"label", "Cam A"}, {"device_id", "d1"}, {"flow_id", "f1"}}}});
    QCOMPARE(touched, QSet<QString> {"n1"});
    QCOMPARE(state.entriesOf("n1").senders.first().connection.displayText,
             QStringLiteral("One (10.0.0.2:80-Cam A)"));

    // Sync grains and a relisting that repeat what is known touch nothing.
    QVERIFY(
        state
            .apply(QueryResourceType::Senders,
                   {{ResourceChange::Sync,
                     "s1",
                     {{"id", "s1"}, {"label", "Cam A"}, {"device_id", "d1"}, {"flow_id", "f1"}}},
                    {ResourceChange::Modified,
                     "s2",
                     {{"id", "s2"}, {"label", "Cam"}, {"device_id", "d2"}, {"flow_id", "f1"}}}})
            .isEmpty());
    QVERIFY(
        state
            .apply(listing(QueryResourceType::Devices,
                           {{{"id", "d1"}, {"node_id", "n1"}}, {{"id", "d2"}, {"node_id", "n2"}}}))
            .isEmpty());

    // A flow that stops being video touches the nodes of its senders.
    QCOMPARE(state.apply(QueryResourceType::Flows,
                         {{ResourceChange::Modified,
                           "f1",
                           {{"id", "f1"}, {"format", "urn:x-nmos:format:audio"}}}}),
             (QSet<QString> {"n1", "n2"}));
    QVERIFY(state.entriesOf("n2").senders.isEmpty());

    // A removed device takes its node's entries with it.
    QCOMPARE(state.apply(QueryResourceType::Devices, {{ResourceChange::Removed, "d2", {}}}),
             QSet<QString> {"n2"});
    QVERIFY(state.entriesOf("n2").senders.isEmpty() && state.entriesOf("n2").receivers.isEmpty());
}

// Devices naming the same controls share one copy of them and of the control read from them;
// each device still follows its own.
void tst_RegistryState::devicesSharingControls()
{
    const auto controls = [](const QString &href) {
        return QJsonArray {
            QJsonObject {{"type", "urn:x-nmos:control:sr-ctrl/v1.1"}, {"href", href}}};
    };
    const auto device = [&](const char *id, const QString &href) {
        return QJsonObject {{"id", id}, {"node_id", "n1"}, {"controls", controls(href)}};
    };
    const QString first = "http://10.0.0.1:80/x-nmos/connection/v1.1/";
    const QString second = "http://10.0.0.2:80/x-nmos/connection/v1.1/";
    const auto controlled = [](const RegistryState &state) {
        QHash<QString, ConnectionControl> byDevice;
        state.resourcesOf("n1", &byDevice);
        QStringList hrefs;
        for (const char *id : {"d1", "d2", "d3"})
            hrefs.append(byDevice.value(id).href.toString());
        return hrefs;
    };
    RegistryState state;
    QueryListing devices;
    devices.type = QueryResourceType::Devices;
    devices.resources = {device("d1", first), device("d2", first), device("d3", second)};
    devices.complete = true;
    state.apply(devices);
    QCOMPARE(controlled(state), (QStringList {first, first, second}));

    // The last device of a set of controls going, and another taking it up anew.
    state.apply(QueryResourceType::Devices,
                {{ResourceChange::Removed, "d1", {}},
                 {ResourceChange::Modified, "d2", device("d2", second)},
                 {ResourceChange::Modified, "d3", device("d3", first)}});
    QCOMPARE(controlled(state), (QStringList {QString(), second, first}));
}

// The plant view's records from the registry's read as they would from the resources
// themselves, with the texts the records hold rather than copies of them.
void tst_RegistryState::plantRecords()
{
    const auto json = [](const char *text) { return QJsonDocument::fromJson(text).object(); };
    const QJsonObject node
        = json("{\"id\": \"n1\", \"label\": \"Cam A\", \"api\": {\"endpoints\": "
               "[{\"host\": \"::1\", \"port\": 8443, \"protocol\": \"https\"}]}}");
    const QJsonObject device
        = json("{\"id\": \"d1\", \"label\": \"\", \"node_id\": \"n1\", \"controls\": "
               "[{\"type\": \"urn:x-nmos:control:sr-ctrl/v1.1\", \"href\": \"ftp://h/\"}]}");
    const QJsonObject flow = json("{\"id\": \"f1\", \"format\": \"urn:x-nmos:format:video\", "
                                  "\"frame_width\": 1920}");
    const QJsonObject sender
        = json("{\"id\": \"s1\", \"label\": \"Cam 1\", \"device_id\": \"d1\", \"flow_id\": \"f1\", "
               "\"manifest_href\": \"http://127.0.0.1:1/sdp\", \"subscription\": "
               "{\"receiver_id\": null, \"active\": true}}");
    const QJsonObject receiver
        = json("{\"id\": \"r1\", \"label\": \"Mon\", \"device_id\": \"d1\", \"format\": "
               "\"urn:x-nmos:format:video\", \"caps\": {\"media_types\": [\"video/raw\"]}, "
               "\"subscription\": {\"sender_id\": \"s1\", \"active\": true}}");
    RegistryState state;
    const std::pair<QueryResourceType, QJsonObject> resources[]
        = {{QueryResourceType::Nodes, node},
           {QueryResourceType::Devices, device},
           {QueryResourceType::Flows, flow},
           {QueryResourceType::Senders, sender},
           {QueryResourceType::Receivers, receiver}};
    for (const auto &[type, resource] : resources) {
        QueryListing listing;
        listing.type = type;
        listing.resources = {resource};
        listing.complete = true;
        state.apply(listing);
    }
    const QVector<QueryResourceType> &types = allQueryResourceTypes();
    const PlantDelta all = state.plantDelta(QSet<QueryResourceType>(types.cbegin(), types.cend()));
    QCOMPARE(all.replaced.size(), types.size());
    QVERIFY(all.removed.isEmpty());
    QCOMPARE(all.nodes.size(), 1);
    const PlantNode expectedNode = plantNodeOf(node, registryNodeEndpoint(node).address);
    QCOMPARE(all.nodes.first().label, expectedNode.label);
    QCOMPARE(all.nodes.first().address, expectedNode.address);
    QVERIFY(!expectedNode.address.isEmpty());
    QCOMPARE(all.devices.first().label, plantDeviceOf(device).label);
    QCOMPARE(all.devices.first().control.kind, plantDeviceOf(device).control.kind);
    QCOMPARE(all.flows.first().format, plantFlowOf(flow).format);
    // A flow's attributes are kept without its id, version and label, so that flows alike
    // share them.
    QJsonObject attributes = flow;
    attributes.remove("id");
    QCOMPARE(all.flows.first().attributes, attributes);
    const PlantSender expectedSender = plantSenderOf(sender);
    QCOMPARE(all.senders.first().flowId, expectedSender.flowId);
    QCOMPARE(all.senders.first().manifestHref, expectedSender.manifestHref);
    QCOMPARE(all.senders.first().active, true);
    const PlantReceiver expectedReceiver = plantReceiverOf(receiver);
    QCOMPARE(all.receivers.first().senderId, expectedReceiver.senderId);
    QCOMPARE(all.receivers.first().active, true);
    QCOMPARE(all.receivers.first().format, expectedReceiver.format);
    QCOMPARE(all.receivers.first().caps, expectedReceiver.caps);
    // One text for each id, however many records name it.
    QCOMPARE(all.senders.first().deviceId.constData(), all.devices.first().id.constData());
    QCOMPARE(all.receivers.first().senderId.constData(), all.senders.first().id.constData());
    QCOMPARE(all.devices.first().nodeId.constData(), all.nodes.first().id.constData());

    // Ids of a kind: the known ones put, the others taken out.
    const PlantDelta some = state.plantDelta(
        {}, {{QueryResourceType::Receivers, {"r1", "r2"}}, {QueryResourceType::Flows, {"f1"}}});
    QVERIFY(some.replaced.isEmpty());
    QCOMPARE(some.receivers.size(), 1);
    QCOMPARE(some.flows.size(), 1);
    QCOMPARE(some.removed,
             (QVector<QPair<QueryResourceType, QString>> {{QueryResourceType::Receivers, "r2"}}));
}

QTEST_GUILESS_MAIN(tst_RegistryState)
#include "tst_registrystate.moc"
