#include "nmos/grainparser.h"

#include "nmos/jsonscanner.h"
#include "nmos/resourcepage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstring>

namespace {

// A member's value where it stands in the text, not yet read.
struct Raw
{
    const char *start = nullptr;
    int size = 0;

    bool isPresent() const { return start != nullptr; }
    bool is(char first) const { return start && *start == first; }
    QByteArray text() const { return QByteArray::fromRawData(start, size); }
};

// The members of the object where the scanner stands, each value skipped and handed over
// as it stands; false when the text there is no JSON object.
template <typename Member> bool members(JsonScanner &scanner, int depth, Member member)
{
    if (!scanner.take('{'))
        return false;
    if (scanner.take('}'))
        return true;
    do {
        const char *key;
        qsizetype size;
        bool escaped;
        if (!scanner.string(&key, &size, &escaped) || !scanner.take(':'))
            return false;
        scanner.skipBlanks();
        const char *start = scanner.position();
        // The value's own walk (the event list) or a skip.
        if (!member(QByteArray::fromRawData(key, int(size)), escaped, start, depth + 1))
            return false;
    } while (scanner.take(','));
    return scanner.take('}');
}

// A JSON string's text, raw its quotes included.
QString textOf(const Raw &raw)
{
    if (!std::memchr(raw.start, '\\', size_t(raw.size)))
        return QString::fromUtf8(raw.start + 1, raw.size - 2);
    return QJsonDocument::fromJson('[' + raw.text() + ']').array().at(0).toString();
}

bool named(const QByteArray &key, bool escaped, const char *name)
{
    if (!escaped)
        return key == name;
    return textOf({key.constData() - 1, key.size() + 2}) == QLatin1String(name);
}

// One event of the grain's data, the scanner at it; false on a syntax error, skipped when it
// has the wrong shape.
bool event(JsonScanner &scanner, int depth, QueryResourceType type, GrainParse *parse)
{
    if (!scanner.next('{')) {
        ++parse->skipped;
        return scanner.skip(depth);
    }
    Raw path;
    Raw pre;
    Raw post;
    const bool read = members(
        scanner, depth, [&](const QByteArray &key, bool escaped, const char *start, int inner) {
            if (!scanner.skip(inner))
                return false;
            const Raw raw {start, int(scanner.position() - start)};
            if (named(key, escaped, "path"))
                path = raw;
            else if (named(key, escaped, "pre"))
                pre = raw;
            else if (named(key, escaped, "post"))
                post = raw;
            return true;
        });
    if (!read)
        return false;
    const bool hasPre = pre.is('{');
    const bool hasPost = post.is('{');
    // An event names its resource by "path"; "pre" and "post", where present, are objects.
    const QString id = path.is('"') ? textOf(path) : QString();
    if (id.isEmpty() || (!hasPre && !hasPost) || (pre.isPresent() && !hasPre)
        || (post.isPresent() && !hasPost)) {
        ++parse->skipped;
        return true;
    }
    ResourceChange change;
    change.id = id;
    if (hasPre && hasPost) {
        // A registry's synchronisation repeats one text; other texts may still be one object.
        const bool same = pre.text() == post.text()
            || QJsonDocument::fromJson(pre.text()) == QJsonDocument::fromJson(post.text());
        change.kind = same ? ResourceChange::Sync : ResourceChange::Modified;
    } else {
        change.kind = hasPost ? ResourceChange::Added : ResourceChange::Removed;
    }
    const QByteArray resource = (hasPost ? post : pre).text();
    JsonScanner kept(resource);
    if (!readKeptFields(kept, type, &change.resource))
        return false;
    parse->changes.append(change);
    return true;
}

} // namespace

GrainParse parseGrain(const QByteArray &message, QueryResourceType expected)
{
    GrainParse parse;
    GrainParse events;
    Raw grainType;
    Raw topic;
    bool hasData = false;
    JsonScanner scanner(message);
    const auto grainMember
        = [&](const QByteArray &key, bool escaped, const char *start, int depth) {
              if (named(key, escaped, "topic")) {
                  if (!scanner.skip(depth))
                      return false;
                  topic = {start, int(scanner.position() - start)};
                  return true;
              }
              if (!named(key, escaped, "data"))
                  return scanner.skip(depth);
              // The last "data" counts, as with QJsonDocument.
              events = GrainParse();
              hasData = scanner.next('[');
              if (!hasData)
                  return scanner.skip(depth);
              scanner.take('[');
              if (scanner.take(']'))
                  return true;
              do {
                  if (!event(scanner, depth + 1, expected, &events))
                      return false;
              } while (scanner.take(','));
              return scanner.take(']');
          };
    const bool read = members(
        scanner, 0, [&](const QByteArray &key, bool escaped, const char *start, int depth) {
            if (named(key, escaped, "grain") && scanner.next('{'))
                return members(scanner, depth, grainMember);
            if (!scanner.skip(depth))
                return false;
            if (named(key, escaped, "grain_type"))
                grainType = {start, int(scanner.position() - start)};
            return true;
        });
    if (!read || !scanner.atEnd()) {
        parse.error = QStringLiteral("a message that is not a JSON object");
        return parse;
    }
    const QString wanted = queryResourcePath(expected) + QLatin1Char('/');
    if (!grainType.is('"') || textOf(grainType) != QLatin1String("event") || !topic.is('"')
        || textOf(topic) != wanted || !hasData) {
        parse.error = QStringLiteral("a message that is no event grain of %1").arg(wanted);
        return parse;
    }
    return events;
}
