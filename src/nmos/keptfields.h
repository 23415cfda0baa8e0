#pragma once

#include "nmos/queryresource.h"

#include <QJsonObject>

#include <simdjson.h>

// A resource of a read page or grain cut to the fields queryResourceFieldNames() names: the kept
// members' text is read as one small document (building the object value by value from the
// tree cost twice as much).
QJsonObject keptResourceFields(QueryResourceType type, simdjson::dom::object resource);
