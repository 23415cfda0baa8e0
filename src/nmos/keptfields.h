#pragma once

#include "nmos/queryresource.h"

#include <QJsonObject>

#include <simdjson.h>

// A resource of a read page or grain cut to the fields queryResourceFields() keeps, only
// those made Qt values.
QJsonObject keptResourceFields(QueryResourceType type, simdjson::dom::object resource);
