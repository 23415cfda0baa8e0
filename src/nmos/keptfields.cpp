#include "nmos/keptfields.h"

#include "nmos/nmosfields.h"
#include "nmos/nmosformats.h"
#include "nmos/queryresourcefields.h"

#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Of a resource's tags only the group hints are read; the others, however many a device
// gives, are not kept, nor tags without hints.
std::string keptTags(simdjson::dom::element tags)
{
    simdjson::dom::object object;
    simdjson::dom::element hints;
    if (tags.get_object().get(object)
        || object
               .at_key(std::string_view(NmosFormat::groupHintTag.data(),
                                        size_t(NmosFormat::groupHintTag.size())))
               .get(hints))
        return {};
    return "{\"" + std::string(NmosFormat::groupHintTag.data()) + "\":" + simdjson::minify(hints)
        + '}';
}

} // namespace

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
        const std::string value
            = *field == NmosField::tags ? keptTags(member.value) : simdjson::minify(member.value);
        if (value.empty())
            continue;
        if (members.size() > 1)
            members += ',';
        // The field names need no escapes; a repeated one keeps its last value.
        members += '"';
        members.append(field->data(), size_t(field->size()));
        members += "\":";
        members += value;
    }
    members += '}';
    return QJsonDocument::fromJson(QByteArray::fromRawData(members.data(), int(members.size())))
        .object();
}
