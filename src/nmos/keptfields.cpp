#include "nmos/keptfields.h"

#include "nmos/queryresourcefields.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <string>

QJsonObject keptResourceFields(QueryResourceType type, simdjson::dom::object resource)
{
    const QVector<QLatin1String> &fields = queryResourceFieldNames(type);
    std::string members(1, '{');
    members.reserve(512);
    for (const simdjson::dom::key_value_pair member : resource) {
        const auto field
            = std::find_if(fields.cbegin(), fields.cend(), [&](const QLatin1String &name) {
                  return size_t(name.size()) == member.key.size()
                      && std::memcmp(name.data(), member.key.data(), member.key.size()) == 0;
              });
        if (field == fields.cend())
            continue;
        if (members.size() > 1)
            members += ',';
        // The field names need no escapes; a repeated one keeps its last value.
        members += '"';
        members.append(field->data(), size_t(field->size()));
        members += "\":";
        members += simdjson::minify(member.value);
    }
    members += '}';
    return QJsonDocument::fromJson(QByteArray::fromRawData(members.data(), int(members.size())))
        .object();
}
