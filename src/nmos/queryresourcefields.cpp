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
        QLatin1String("id"),          QLatin1String("version"), QLatin1String("label"),
        QLatin1String("device_id"),   QLatin1String("flow_id"), QLatin1String("manifest_href"),
        QLatin1String("subscription")};
    static const QVector<QLatin1String> receivers {
        QLatin1String("id"),        QLatin1String("version"), QLatin1String("label"),
        QLatin1String("device_id"), QLatin1String("format"),  QLatin1String("subscription"),
        QLatin1String("caps")};
    // The plant view holds receivers' caps against these.
    static const QVector<QLatin1String> flows {QLatin1String("id"),
                                               QLatin1String("version"),
                                               QLatin1String("label"),
                                               QLatin1String("format"),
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
