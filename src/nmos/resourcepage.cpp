#include "nmos/resourcepage.h"

#include "nmos/keptfields.h"
#include "nmos/nmosfields.h"

#include <simdjson.h>

#include <string_view>

namespace {

namespace od = simdjson::ondemand;

// An entry's whole text: an object's or array's to its end, a scalar's token.
simdjson::error_code entryText(od::value entry, std::string_view *text)
{
    od::json_type type;
    if (const auto error = entry.type().get(type))
        return error;
    if (type == od::json_type::object) {
        od::object object;
        if (const auto error = entry.get_object().get(object))
            return error;
        return object.raw_json().get(*text);
    }
    if (type == od::json_type::array) {
        od::array array;
        if (const auto error = entry.get_array().get(array))
            return error;
        return array.raw_json().get(*text);
    }
    *text = entry.raw_json_token();
    return simdjson::SUCCESS;
}

// False when the page is not strict JSON: what was read of it is then dropped. Each entry's
// text is read where it lies: the page after it, or the padding at its end, is the padding
// the parser reads past a text's end.
bool readEntries(od::array entries, QueryResourceType type, ResourcePage *page)
{
    // One small document at a time, reused.
    simdjson::dom::parser parser;
    for (auto each : entries) {
        od::value entry;
        std::string_view text;
        simdjson::dom::element root;
        if (each.get(entry) || entryText(entry, &text)
            || parser.parse(text.data(), text.size(), false).get(root))
            return false;
        ++page->size;
        simdjson::dom::object resource;
        if (root.get_object().get(resource)) {
            ++page->unreadable;
            continue;
        }
        const QJsonObject kept = keptResourceFields(type, resource);
        const QJsonValue id = kept.value(NmosField::id);
        if (!id.isString() || id.toString().isEmpty()) {
            ++page->unreadable;
            continue;
        }
        page->ids.append(id.toString());
        page->resources.append(kept);
    }
    return true;
}

} // namespace

ResourcePage readResourcePage(const QByteArray &text, QueryResourceType type)
{
    // The page is walked entry by entry (simdjson's On-Demand API), each entry read as a
    // small strict document of its own: a tree of the whole page was many times its text.
    const simdjson::padded_string padded(text.constData(), size_t(text.size()));
    od::parser parser;
    od::document document;
    od::array entries;
    ResourcePage page;
    if (parser.iterate(padded).get(document) || document.get_array().get(entries))
        return page;
    page.isArray = readEntries(entries, type, &page);
    // Nothing may follow the array.
    const char *rest = nullptr;
    if (!page.isArray || document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
        return {};
    return page;
}
