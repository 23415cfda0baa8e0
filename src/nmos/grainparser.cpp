#include "nmos/grainparser.h"

#include "nmos/queryresourcefields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

GrainParse parseGrain(const QByteArray &message, QueryResourceType expected)
{
    GrainParse parse;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(message, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        parse.error = QStringLiteral("a message that is not a JSON object");
        return parse;
    }
    const QJsonObject root = document.object();
    const QJsonObject grain = root.value(QLatin1String("grain")).toObject();
    const QString topic = queryResourcePath(expected) + QLatin1Char('/');
    if (root.value(QLatin1String("grain_type")).toString() != QLatin1String("event")
        || grain.value(QLatin1String("topic")).toString() != topic
        || !grain.value(QLatin1String("data")).isArray()) {
        parse.error = QStringLiteral("a message that is no event grain of %1").arg(topic);
        return parse;
    }

    for (const QJsonValue &value : grain.value(QLatin1String("data")).toArray()) {
        const QJsonObject event = value.toObject();
        const QJsonValue path = event.value(QLatin1String("path"));
        const QJsonValue pre = event.value(QLatin1String("pre"));
        const QJsonValue post = event.value(QLatin1String("post"));
        const bool hasPre = pre.isObject();
        const bool hasPost = post.isObject();
        // An event names its resource by "path"; "pre" and "post", where present, are objects.
        if (!path.isString() || path.toString().isEmpty() || (!hasPre && !hasPost)
            || (!pre.isUndefined() && !hasPre) || (!post.isUndefined() && !hasPost)) {
            ++parse.skipped;
            continue;
        }
        ResourceChange change;
        change.id = path.toString();
        if (hasPre && hasPost)
            change.kind = pre == post ? ResourceChange::Sync : ResourceChange::Modified;
        else
            change.kind = hasPost ? ResourceChange::Added : ResourceChange::Removed;
        change.resource = queryResourceFields(expected, hasPost ? post.toObject() : pre.toObject());
        parse.changes.append(change);
    }
    return parse;
}
