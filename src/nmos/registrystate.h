#pragma once

#include "nmos/querypager.h"
#include "nmos/queryresource.h"
#include "nmos/registryentries.h"

#include <QSet>
#include <QString>
#include <QVector>

// The registry's resources as this client knows them, kept up to date from listings and
// grains. A complete listing replaces its list; an incomplete one and every grain only add,
// update or (for a removal) take out, so that nothing already known is lost to a bad page.
class RegistryState
{
public:
    void apply(const QueryListing &listing);
    void apply(QueryResourceType type, const QVector<ResourceChange> &changes);
    void clear();

    const RegistryResources &resources() const { return current; }

private:
    QHash<QString, QJsonObject> &list(QueryResourceType type);

    RegistryResources current;
};
