#include "nmos/grainparser.h"

#include "nmos/keptfields.h"
#include "nmos/strictjson.h"

#include <QJsonDocument>

#include <string>

namespace {

using simdjson::dom::element;
using simdjson::dom::object;

// The last member of that name, as QJsonDocument reads a repeated name.
bool member(object from, std::string_view name, element *value)
{
    bool found = false;
    for (const simdjson::dom::key_value_pair each : from) {
        if (each.key == name) {
            *value = each.value;
            found = true;
        }
    }
    return found;
}

bool isText(object from, std::string_view name, std::string_view text)
{
    element value;
    std::string_view actual;
    return member(from, name, &value) && !value.get_string().get(actual) && actual == text;
}

// One event of the grain's data, skipped and counted when it has the wrong shape.
void readEvent(element value, QueryResourceType type, GrainParse *parse)
{
    object event;
    element path;
    element pre;
    element post;
    std::string_view id;
    if (value.get_object().get(event) || !member(event, "path", &path) || path.get_string().get(id)
        || id.empty()) {
        ++parse->skipped;
        return;
    }
    // "pre" and "post", where present, are objects; one at least is.
    const bool hasPre = member(event, "pre", &pre);
    const bool hasPost = member(event, "post", &post);
    if ((!hasPre && !hasPost) || (hasPre && !pre.is_object()) || (hasPost && !post.is_object())) {
        ++parse->skipped;
        return;
    }
    ResourceChange change;
    change.id = QString::fromUtf8(id.data(), int(id.size()));
    if (hasPre && hasPost) {
        // A registry's synchronisation repeats one text; other texts may still be one object.
        const std::string preText = simdjson::minify(pre);
        const std::string postText = simdjson::minify(post);
        const bool same = preText == postText
            || QJsonDocument::fromJson(QByteArray::fromStdString(preText))
                == QJsonDocument::fromJson(QByteArray::fromStdString(postText));
        change.kind = same ? ResourceChange::Sync : ResourceChange::Modified;
    } else {
        change.kind = hasPost ? ResourceChange::Added : ResourceChange::Removed;
    }
    change.resource = keptResourceFields(type, (hasPost ? post : pre).get_object().value_unsafe());
    parse->changes.append(change);
}

} // namespace

GrainParse parseGrain(const QByteArray &message, QueryResourceType expected)
{
    GrainParse parse;
    simdjson::dom::parser parser;
    element root;
    object top;
    if (readStrictJson(parser, message, &root) || root.get_object().get(top)) {
        parse.error = QStringLiteral("a message that is not a JSON object");
        return parse;
    }
    const QString wanted = queryResourcePath(expected) + QLatin1Char('/');
    const QByteArray topic = wanted.toUtf8();
    element grainValue;
    object grain;
    element data;
    simdjson::dom::array events;
    if (!isText(top, "grain_type", "event") || !member(top, "grain", &grainValue)
        || grainValue.get_object().get(grain)
        || !isText(grain, "topic", std::string_view(topic.constData(), size_t(topic.size())))
        || !member(grain, "data", &data) || data.get_array().get(events)) {
        parse.error = QStringLiteral("a message that is no event grain of %1").arg(wanted);
        return parse;
    }
    for (const element event : events)
        readEvent(event, expected, &parse);
    return parse;
}
