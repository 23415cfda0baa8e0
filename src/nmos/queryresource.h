#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QVector>

// The Query API (IS-04 v1.3) resource lists that the application reads.
enum class QueryResourceType { Nodes, Devices, Senders, Receivers, Flows };

inline const QVector<QueryResourceType> &allQueryResourceTypes()
{
    static const QVector<QueryResourceType> types {
        QueryResourceType::Nodes, QueryResourceType::Devices, QueryResourceType::Senders,
        QueryResourceType::Receivers, QueryResourceType::Flows};
    return types;
}

inline uint qHash(QueryResourceType type, uint seed = 0)
{
    return ::qHash(int(type), seed);
}

// The resource path, e.g. "/senders"; a grain's topic is this with a trailing "/".
inline QString queryResourcePath(QueryResourceType type)
{
    switch (type) {
    case QueryResourceType::Nodes:
        return QStringLiteral("/nodes");
    case QueryResourceType::Devices:
        return QStringLiteral("/devices");
    case QueryResourceType::Senders:
        return QStringLiteral("/senders");
    case QueryResourceType::Receivers:
        return QStringLiteral("/receivers");
    case QueryResourceType::Flows:
        return QStringLiteral("/flows");
    }
    return {};
}

// One event of a subscription grain ("Behaviour - Querying", WebSocket messages).
struct ResourceChange
{
    enum Kind { Sync, Added, Modified, Removed };
    Kind kind = Sync;
    QString id;
    // The resource as it is now (for a removal, as it was), with the fields
    // queryResourceFieldNames() names.
    QJsonObject resource;
};

Q_DECLARE_METATYPE(QueryResourceType)
Q_DECLARE_METATYPE(ResourceChange)
