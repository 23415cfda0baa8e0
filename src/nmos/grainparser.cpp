#include "nmos/grainparser.h"

#include "nmos/keptfields.h"

#include <QJsonDocument>

#include <string>
#include <string_view>

// A message is walked with simdjson's On-Demand API, member by member and event by event,
// and no tree of the whole message is built: a registry's start-up sync comes in messages of
// a thousand resources or so, whose trees were several times their text. Each event's
// resource is read as a small document of its own, strictly; of the rest of the message only
// its structure and UTF-8 are checked, and members not read are skipped.

namespace {

namespace od = simdjson::ondemand;

struct GrainReader
{
    QueryResourceType type = QueryResourceType::Nodes;
    // One for the events' small documents, reused.
    simdjson::dom::parser resources;
    QVector<ResourceChange> changes;
    int skipped = 0;
    bool fatal = false;
};

// The resource text as strict JSON, cut to the kept fields; false when it is not. The text is
// read where it lies in the padded message: what follows it is the parser's padding.
bool keptOf(GrainReader *reader, std::string_view text, QJsonObject *kept)
{
    simdjson::dom::element root;
    simdjson::dom::object object;
    if (reader->resources.parse(text.data(), text.size(), false).get(root)
        || root.get_object().get(object))
        return false;
    *kept = keptResourceFields(reader->type, object);
    return true;
}

enum class Likeness { Same, Different, Broken };

// Whether two texts of an object say the same: a registry's synchronisation repeats one
// text; other texts may still be one object.
Likeness likeness(GrainReader *reader, std::string_view pre, std::string_view post)
{
    if (pre == post)
        return Likeness::Same;
    simdjson::dom::element root;
    if (reader->resources.parse(pre.data(), pre.size(), false).get(root))
        return Likeness::Broken;
    const std::string preText = simdjson::minify(root);
    if (reader->resources.parse(post.data(), post.size(), false).get(root))
        return Likeness::Broken;
    const std::string postText = simdjson::minify(root);
    return preText == postText
            || QJsonDocument::fromJson(QByteArray::fromStdString(preText))
                == QJsonDocument::fromJson(QByteArray::fromStdString(postText))
        ? Likeness::Same
        : Likeness::Different;
}

// An object's text, where the value is one; an error only when the message is broken.
simdjson::error_code objectText(od::value value, std::string_view *text, bool *isObject)
{
    od::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    *isObject = type == od::json_type::object;
    if (!*isObject)
        return simdjson::SUCCESS;
    od::object object;
    if (const auto error = value.get_object().get(object))
        return error;
    return object.raw_json().get(*text);
}

// One event of the grain's data, skipped and counted when it has the wrong shape. The last
// member of a name counts, as QJsonDocument reads a repeated name.
simdjson::error_code readEvent(od::value value, GrainReader *reader)
{
    od::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    if (type != od::json_type::object) {
        ++reader->skipped;
        return simdjson::SUCCESS;
    }
    od::object event;
    if (const auto error = value.get_object().get(event))
        return error;
    std::string id;
    bool hasPath = false;
    bool hasPre = false;
    bool hasPost = false;
    bool wrongType = false;
    std::string_view pre;
    std::string_view post;
    for (auto member : event) {
        std::string_view key;
        od::value memberValue;
        if (const auto error = member.unescaped_key().get(key))
            return error;
        if (const auto error = member.value().get(memberValue))
            return error;
        if (key == "path") {
            od::json_type pathType;
            if (const auto error = memberValue.type().get(pathType))
                return error;
            hasPath = pathType == od::json_type::string;
            std::string_view text;
            if (hasPath) {
                if (const auto error = memberValue.get_string().get(text))
                    return error;
                id.assign(text);
            }
        } else if (key == "pre" || key == "post") {
            std::string_view text;
            bool isObject = false;
            if (const auto error = objectText(memberValue, &text, &isObject))
                return error;
            (key == "pre" ? hasPre : hasPost) = true;
            (key == "pre" ? pre : post) = text;
            if (!isObject)
                wrongType = true;
        }
    }
    // "pre" and "post", where present, are objects; one at least is.
    if (!hasPath || id.empty() || (!hasPre && !hasPost) || wrongType) {
        ++reader->skipped;
        return simdjson::SUCCESS;
    }
    ResourceChange change;
    change.id = QString::fromUtf8(id.data(), int(id.size()));
    // The resource as it is now (for a removal, as it was); a text that is no strict JSON
    // spoils the message, as it would have spoilt it read whole.
    if (!keptOf(reader, hasPost ? post : pre, &change.resource)) {
        reader->fatal = true;
        return simdjson::SUCCESS;
    }
    if (hasPre && hasPost) {
        const Likeness alike = likeness(reader, pre, post);
        if (alike == Likeness::Broken) {
            reader->fatal = true;
            return simdjson::SUCCESS;
        }
        change.kind = alike == Likeness::Same ? ResourceChange::Sync : ResourceChange::Modified;
    } else {
        change.kind = hasPost ? ResourceChange::Added : ResourceChange::Removed;
    }
    reader->changes.append(change);
    return simdjson::SUCCESS;
}

simdjson::error_code readData(od::value value, GrainReader *reader, bool *isArray)
{
    od::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    *isArray = type == od::json_type::array;
    if (!*isArray)
        return simdjson::SUCCESS;
    od::array events;
    if (const auto error = value.get_array().get(events))
        return error;
    reader->changes.clear();
    reader->skipped = 0;
    for (auto event : events) {
        od::value eventValue;
        if (const auto error = event.get(eventValue))
            return error;
        if (const auto error = readEvent(eventValue, reader))
            return error;
        if (reader->fatal)
            return simdjson::SUCCESS;
    }
    return simdjson::SUCCESS;
}

// A string member's text compared, where the value is a string.
simdjson::error_code isText(od::value value, std::string_view text, bool *is)
{
    od::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    *is = false;
    if (type != od::json_type::string)
        return simdjson::SUCCESS;
    std::string_view actual;
    if (const auto error = value.get_string().get(actual))
        return error;
    *is = actual == text;
    return simdjson::SUCCESS;
}

simdjson::error_code readGrain(od::value value, std::string_view topic, GrainReader *reader,
                               bool *usable)
{
    od::json_type type;
    if (const auto error = value.type().get(type))
        return error;
    *usable = false;
    if (type != od::json_type::object)
        return simdjson::SUCCESS;
    od::object grain;
    if (const auto error = value.get_object().get(grain))
        return error;
    bool topicRight = false;
    bool dataRead = false;
    for (auto member : grain) {
        std::string_view key;
        od::value memberValue;
        if (const auto error = member.unescaped_key().get(key))
            return error;
        if (const auto error = member.value().get(memberValue))
            return error;
        if (key == "topic") {
            if (const auto error = isText(memberValue, topic, &topicRight))
                return error;
        } else if (key == "data") {
            if (const auto error = readData(memberValue, reader, &dataRead))
                return error;
            if (reader->fatal)
                return simdjson::SUCCESS;
        }
    }
    *usable = topicRight && dataRead;
    return simdjson::SUCCESS;
}

} // namespace

GrainParse parseGrain(const QByteArray &message, QueryResourceType expected)
{
    GrainParse parse;
    const QString wanted = queryResourcePath(expected) + QLatin1Char('/');
    const QByteArray topic = wanted.toUtf8();
    const std::string_view topicText(topic.constData(), size_t(topic.size()));
    GrainReader reader;
    reader.type = expected;
    bool isEvent = false;
    bool usable = false;
    bool broken = false;
    {
        const simdjson::padded_string text(message.constData(), size_t(message.size()));
        od::parser parser;
        od::document document;
        od::object top;
        broken = parser.iterate(text).get(document) || document.get_object().get(top);
        if (!broken) {
            for (auto member : top) {
                std::string_view key;
                od::value value;
                broken = member.unescaped_key().get(key) || member.value().get(value);
                if (!broken && key == "grain_type")
                    broken = isText(value, "event", &isEvent);
                else if (!broken && key == "grain")
                    broken = readGrain(value, topicText, &reader, &usable);
                if (broken || reader.fatal)
                    break;
            }
        }
        // Nothing may follow the object.
        const char *rest = nullptr;
        broken = broken || reader.fatal
            || document.current_location().get(rest) != simdjson::OUT_OF_BOUNDS;
    }
    if (broken) {
        parse.error = QStringLiteral("a message that is not a JSON object");
        return parse;
    }
    if (!isEvent || !usable) {
        parse.error = QStringLiteral("a message that is no event grain of %1").arg(wanted);
        return parse;
    }
    parse.changes = std::move(reader.changes);
    parse.skipped = reader.skipped;
    return parse;
}
