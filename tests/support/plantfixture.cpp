/*
 * Holds a whole plant in one JSON object and hands it out in two forms: nodeDocument() cuts out
 * what belongs to one node, and delta() passes all lists through a RegistryState. Both read the
 * object when called, so changes by setList() show in later results only.
 */
#include "support/plantfixture.h"

#include "nmos/registrystate.h"

#include <QFile>
#include <QJsonDocument>

PlantFixture::PlantFixture(const QString &tx, const QString &rx)
{
    QFile file(QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/fixtures/plant.json"));
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    // Replaced in the raw text before parsing, so the addresses reach every URL however deep it is
    // nested.
    text.replace("{tx}", tx.toUtf8()).replace("{rx}", rx.toUtf8());
    document = QJsonDocument::fromJson(text).object();
}

void PlantFixture::setList(const QString &name, const QJsonArray &resources)
{
    document.insert(name, resources);
}

// The first match wins. An unknown label gives an empty object, and therefore an empty string from
// id().
QJsonObject PlantFixture::resource(const QString &list, const QString &label) const
{
    for (const QJsonValue &value : this->list(list)) {
        if (value.toObject().value(QLatin1String("label")).toString() == label)
            return value.toObject();
    }
    return {};
}

QString PlantFixture::id(const QString &list, const QString &label) const
{
    return resource(list, label).value(QLatin1String("id")).toString();
}

QJsonObject PlantFixture::nodeDocument(const QString &nodeLabel) const
{
    // Ownership is followed by id: node to devices through node_id, devices to endpoints through
    // device_id, and senders to flows through flow_id. Each step needs the ids gathered by the one
    // before, which fixes the order.
    const QString nodeId = id(QStringLiteral("nodes"), nodeLabel);
    QJsonObject node;
    node.insert(QStringLiteral("self"), resource(QStringLiteral("nodes"), nodeLabel));
    QJsonArray devices;
    QStringList deviceIds;
    for (const QJsonValue &device : list(QStringLiteral("devices"))) {
        if (device.toObject().value(QLatin1String("node_id")).toString() == nodeId) {
            devices.append(device);
            deviceIds.append(device.toObject().value(QLatin1String("id")).toString());
        }
    }
    node.insert(QStringLiteral("devices"), devices);
    QStringList flowIds;
    for (const QString &name : {QStringLiteral("senders"), QStringLiteral("receivers")}) {
        QJsonArray own;
        for (const QJsonValue &endpoint : list(name)) {
            const QJsonObject object = endpoint.toObject();
            if (deviceIds.contains(object.value(QLatin1String("device_id")).toString())) {
                own.append(object);
                // An endpoint without a flow_id adds an empty string, which matches no flow that
                // has an id.
                flowIds.append(object.value(QLatin1String("flow_id")).toString());
            }
        }
        node.insert(name, own);
    }
    QJsonArray flows;
    for (const QJsonValue &flow : list(QStringLiteral("flows"))) {
        if (flowIds.contains(flow.toObject().value(QLatin1String("id")).toString()))
            flows.append(flow);
    }
    node.insert(QStringLiteral("flows"), flows);
    return node;
}

PlantDelta PlantFixture::delta() const
{
    const std::pair<QueryResourceType, const char *> kinds[]
        = {{QueryResourceType::Nodes, "nodes"},
           {QueryResourceType::Devices, "devices"},
           {QueryResourceType::Flows, "flows"},
           {QueryResourceType::Senders, "senders"},
           {QueryResourceType::Receivers, "receivers"}};
    // Through a registry's records, as registry mode reads the plant.
    RegistryState state;
    QSet<QueryResourceType> types;
    for (const auto &[type, name] : kinds) {
        QueryListing listing;
        listing.type = type;
        for (const QJsonValue &value : list(QLatin1String(name)))
            listing.resources.append(value.toObject());
        listing.complete = true;
        state.apply(listing);
        // A kind is added even when its list is empty, so the delta covers all five kinds and not
        // just those with resources.
        types.insert(type);
    }
    return state.plantDelta(types);
}
