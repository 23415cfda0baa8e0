/*
 * Builds the staged bodies as plain JSON objects, without any state. The caller makes the
 * activation first and passes it to connect() or disconnect(), so either works at once or at a set
 * time.
 */
#include "nmos/stagedparams.h"

namespace StagedParams {

namespace {
const QString activationKey = QStringLiteral("activation");
const QString modeKey = QStringLiteral("mode");
const QString requestedTimeKey = QStringLiteral("requested_time");

// Both keys are written even for null values: disconnect() relies on this to send explicit nulls,
// which clear the file where absent keys would leave it staged.
QJsonObject transportFile(const QJsonValue &data, const QJsonValue &type)
{
    return {{QStringLiteral("data"), data}, {QStringLiteral("type"), type}};
}
} // namespace

QJsonObject immediateActivation()
{
    return {{modeKey, QStringLiteral("activate_immediate")}, {requestedTimeKey, QJsonValue::Null}};
}

QJsonObject scheduledActivation(const TaiTime &at)
{
    return {{modeKey, QStringLiteral("activate_scheduled_absolute")},
            {requestedTimeKey, at.toString()}};
}

QJsonObject connect(const QString &senderId, const QString &sdp, const QJsonObject &activation)
{
    return {
        {activationKey, activation},
        {QStringLiteral("master_enable"), true},
        {QStringLiteral("sender_id"), senderId},
        {QStringLiteral("transport_file"), transportFile(sdp, QStringLiteral("application/sdp"))}};
}

QJsonObject disconnect(const QJsonObject &activation)
{
    return {{activationKey, activation},
            {QStringLiteral("master_enable"), false},
            {QStringLiteral("sender_id"), QJsonValue::Null},
            {QStringLiteral("transport_file"), transportFile(QJsonValue::Null, QJsonValue::Null)}};
}

QJsonObject cancelActivation()
{
    // Only the activation is named, since a PATCH leaves the keys it omits as they are.
    return {{activationKey,
             QJsonObject {{modeKey, QJsonValue::Null}, {requestedTimeKey, QJsonValue::Null}}}};
}

} // namespace StagedParams
