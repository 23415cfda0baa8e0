#pragma once

#include "nmos/queryresource.h"

#include <QLatin1String>
#include <QVector>

// What the application keeps of a registry's resource: the fields its entries, its indexes
// and its change detection read ("id", "version", "label" and each type's links, endpoints
// and formats). A large plant's lists are hundreds of megabytes of JSON; kept whole, every
// resource held its page's parsed document.
const QVector<QLatin1String> &queryResourceFieldNames(QueryResourceType type);
