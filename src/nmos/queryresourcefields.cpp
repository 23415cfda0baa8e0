#include "nmos/queryresourcefields.h"

#include "nmos/nmosfields.h"

const QVector<QLatin1String> &queryResourceFieldNames(QueryResourceType type)
{
    using namespace NmosField;
    // "version" changes with every change of a resource's attributes (an outside patch's
    // subscription among them): it tells a grain's change from a repetition. "tags" hold
    // the group hints, "subscription" what the status lines and the plant show; the plant
    // holds receivers' "caps" against the flows' attributes.
    static const QVector<QLatin1String> nodes {id, version, label, hostname, api};
    static const QVector<QLatin1String> devices {id, version, label, nodeId, controls};
    static const QVector<QLatin1String> senders {id,       version, label,        tags,
                                                 deviceId, flowId,  manifestHref, subscription};
    static const QVector<QLatin1String> receivers {
        id, version, label, tags, deviceId, format, subscription, QLatin1String("caps")};
    static const QVector<QLatin1String> flows {id,
                                               version,
                                               label,
                                               format,
                                               QLatin1String("media_type"),
                                               QLatin1String("frame_width"),
                                               QLatin1String("frame_height"),
                                               QLatin1String("grain_rate"),
                                               QLatin1String("interlace_mode"),
                                               QLatin1String("colorspace"),
                                               QLatin1String("transfer_characteristic"),
                                               QLatin1String("components"),
                                               QLatin1String("sample_rate"),
                                               QLatin1String("bit_depth"),
                                               QLatin1String("event_type")};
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
