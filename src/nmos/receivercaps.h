#pragma once

#include <QJsonObject>
#include <QString>

// Why a receiver's "caps" rule out a flow: its media_types (IS-04) or, where present, its
// BCP-004-01 constraint_sets, held against the flow's attributes. Empty when nothing rules the
// flow out. Parameter constraints on attributes the flow does not carry, and constraint sets
// marked not enabled, are not held against it (BCP-004-01 "Behaviour: Controllers").
QString capsMismatch(const QJsonObject &caps, const QJsonObject &flowAttributes);
