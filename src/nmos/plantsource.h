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
    // Between the two (a salvo's take staging), a source that reads nodes on its own schedule
    // puts off the reads only their period made due, so that they do not compete with the
    // take's requests; reads of nodes that changed or were patched still go. Holds nest.
    virtual void holdReads() { }
    virtual void releaseReads() { }

signals:
    void changed(const PlantChange &change);
};
