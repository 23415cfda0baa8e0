#pragma once

#include "nmos/queryresource.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The changes one WebSocket message of a Query API subscription carries. A message that is
// not a data grain of the expected topic yields an error and no change; single events with
// a wrong shape are skipped and counted. Each change keeps the fields queryResourceFieldNames()
// names. The message is read as a stream, event by event (grainparser.cpp).
struct GrainParse
{
    QVector<ResourceChange> changes;
    int skipped = 0;
    QString error;
};

GrainParse parseGrain(const QByteArray &message, QueryResourceType expected);
