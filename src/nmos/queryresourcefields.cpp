#include "nmos/queryresourcefields.h"

const QVector<QLatin1String> &queryResourceFieldNames(QueryResourceType type)
{
    // "version" changes with every change of a resource's attributes (an outside patch's
    // subscription among them): it tells a grain's change from a repetition.
    static const QVector<QLatin1String> nodes {QLatin1String("id"), QLatin1String("version"),
                                               QLatin1String("label"), QLatin1String("hostname"),
                                               QLatin1String("api")};
    static const QVector<QLatin1String> devices {QLatin1String("id"), QLatin1String("version"),
                                                 QLatin1String("label"), QLatin1String("node_id"),
                                                 QLatin1String("controls")};
    static const QVector<QLatin1String> senders {
        QLatin1String("id"),        QLatin1String("version"), QLatin1String("label"),
        QLatin1String("device_id"), QLatin1String("flow_id"), QLatin1String("manifest_href")};
    static const QVector<QLatin1String> receivers {
        QLatin1String("id"), QLatin1String("version"), QLatin1String("label"),
        QLatin1String("device_id"), QLatin1String("format")};
    static const QVector<QLatin1String> flows {QLatin1String("id"), QLatin1String("version"),
                                               QLatin1String("label"), QLatin1String("format")};
    switch (type) {
    case QueryResourceType::Nodes:
        return nodes;
    case QueryResourceType::Devices:
        return devices;
    case QueryResourceType::Senders:
        return senders;
    case QueryResourceType::Receivers:
        return receivers;
    case QueryResourceType::Flows:
        break;
    }
    return flows;
}
