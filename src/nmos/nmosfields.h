#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

// The JSON field names of the IS-04 resources (Node and Query APIs) that the product reads.
namespace NmosField {

inline const QLatin1String id("id");
inline const QLatin1String version("version");
inline const QLatin1String label("label");
inline const QLatin1String tags("tags");
inline const QLatin1String format("format");
inline const QLatin1String type("type");
inline const QLatin1String nodeId("node_id");
inline const QLatin1String deviceId("device_id");
inline const QLatin1String flowId("flow_id");
inline const QLatin1String manifestHref("manifest_href");
inline const QLatin1String hostname("hostname");
inline const QLatin1String api("api");
inline const QLatin1String endpoints("endpoints");
inline const QLatin1String host("host");
inline const QLatin1String port("port");
inline const QLatin1String protocol("protocol");
inline const QLatin1String controls("controls");
inline const QLatin1String href("href");
// A device's deprecated id lists (IS-04 v1.3 device "senders" and "receivers").
inline const QLatin1String senders("senders");
inline const QLatin1String receivers("receivers");
inline const QLatin1String subscription("subscription");
inline const QLatin1String active("active");
inline const QLatin1String senderId("sender_id");
inline const QLatin1String receiverId("receiver_id");

// A field as text: empty for a missing or non-string value, which then simply fails to match.
inline QString text(const QJsonObject &resource, QLatin1String field)
{
    return resource.value(field).toString();
}

inline QString text(const QJsonValue &resource, QLatin1String field)
{
    return text(resource.toObject(), field);
}

} // namespace NmosField
