#pragma once

#include "nmos/plantsnapshot.h"

#include <QObject>
#include <QSet>
#include <QString>

// Where the plant view's records come from: a registry's resources and grains, or the nodes'
// own Node APIs read at a bounded pace. Readers look at snapshot() and follow changed().
class PlantSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual const PlantSnapshot &snapshot() const = 0;
    // These nodes were just patched: a source that reads nodes reads them again soon; one
    // that is told of changes (a registry's grains) need do nothing.
    virtual void patched(const QSet<QString> &nodeIds) { Q_UNUSED(nodeIds) }

signals:
    void changed(const PlantChange &change);
};
