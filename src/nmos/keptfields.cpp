#include "nmos/keptfields.h"

#include "nmos/queryresourcefields.h"
#include "nmos/strictjson.h"

#include <algorithm>
#include <cstring>

QJsonObject keptResourceFields(QueryResourceType type, simdjson::dom::object resource)
{
    const QVector<QLatin1String> &fields = queryResourceFieldNames(type);
    QJsonObject kept;
    for (const simdjson::dom::key_value_pair member : resource) {
        const auto field
            = std::find_if(fields.cbegin(), fields.cend(), [&](const QLatin1String &name) {
                  return size_t(name.size()) == member.key.size()
                      && std::memcmp(name.data(), member.key.data(), member.key.size()) == 0;
              });
        if (field != fields.cend())
            kept.insert(*field, toJsonValue(member.value));
    }
    return kept;
}
