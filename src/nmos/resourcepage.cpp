#include "nmos/resourcepage.h"

#include "nmos/keptfields.h"
#include "nmos/nmosfields.h"
#include "nmos/strictjson.h"

ResourcePage readResourcePage(const QByteArray &text, QueryResourceType type)
{
    ResourcePage page;
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    simdjson::dom::array entries;
    if (readStrictJson(parser, text, &root) || root.get_array().get(entries))
        return page;
    page.isArray = true;
    for (const simdjson::dom::element entry : entries) {
        ++page.size;
        simdjson::dom::object resource;
        if (entry.get_object().get(resource)) {
            ++page.unreadable;
            continue;
        }
        const QJsonObject kept = keptResourceFields(type, resource);
        const QJsonValue id = kept.value(NmosField::id);
        if (!id.isString() || id.toString().isEmpty()) {
            ++page.unreadable;
            continue;
        }
        page.ids.append(id.toString());
        page.resources.append(kept);
    }
    return page;
}
