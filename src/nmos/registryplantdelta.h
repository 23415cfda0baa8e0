#pragma once

#include "nmos/plantsnapshot.h"
#include "nmos/registryrecords.h"

#include <QSet>
#include <QString>

// The plant view's records made straight from the registry's: the texts are the records'
// own (a copy of a pooled id or a label costs a reference, not its bytes), and the flows'
// attributes and the receivers' caps the very objects the records keep.
namespace RegistryPlant {

PlantNode node(const QString &id, const RegistryNodeRecord &node);
PlantDevice device(const QString &id, const RegistryDeviceRecord &device);
// formats holds each format text once over a delta: a plant's flows name a few.
PlantFlow flow(const QString &id, const RegistryFlowRecord &flow, QSet<QString> *formats);
PlantSender sender(const RegistrySenderRecord &sender);
PlantReceiver receiver(const RegistryReceiverRecord &receiver);

} // namespace RegistryPlant
