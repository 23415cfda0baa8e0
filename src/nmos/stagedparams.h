#pragma once

#include "nmos/taitime.h"

#include <QJsonObject>
#include <QString>

// The bodies a controller stages on a receiver (IS-05 receiver-stage-schema.json), the same
// for a single PATCH and for one entry's "params" of a POST /bulk/receivers.
namespace StagedParams {

// IS-05 activation "activate_immediate".
QJsonObject immediateActivation();
// IS-05 activation "activate_scheduled_absolute" at a TAI instant.
QJsonObject scheduledActivation(const TaiTime &at);

// Takes the sender's stream: the sender's id and its SDP, enabled, activated as given.
QJsonObject connect(const QString &senderId, const QString &sdp, const QJsonObject &activation);
// Switches the receiver off. The IS-05 controller rules: a transport file changed without a
// sender sets sender_id to null.
QJsonObject disconnect(const QJsonObject &activation);
// Cancels a scheduled activation that has not happened (IS-05: a PATCH of activation mode
// null), leaving what is staged.
QJsonObject cancelActivation();

} // namespace StagedParams
