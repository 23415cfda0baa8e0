#include "nmos/resourcepage.h"

#include "nmos/jsonscanner.h"
#include "nmos/queryresourcefields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

bool isField(const QLatin1String &field, const char *key, qsizetype size, bool escaped)
{
    if (!escaped)
        return field.size() == size && std::memcmp(field.data(), key, size_t(size)) == 0;
    const QByteArray quoted = "[\"" + QByteArray(key, int(size)) + "\"]";
    return QJsonDocument::fromJson(quoted).array().at(0).toString() == field;
}

} // namespace

bool readKeptFields(JsonScanner &scanner, QueryResourceType type, QJsonObject *kept)
{
    const QVector<QLatin1String> &fields = queryResourceFieldNames(type);
    if (!scanner.take('{'))
        return false;
    if (scanner.take('}'))
        return true;
    QByteArray members("{");
    members.reserve(512);
    do {
        scanner.skipBlanks();
        const char *member = scanner.position();
        const char *key;
        qsizetype size;
        bool escaped;
        if (!scanner.string(&key, &size, &escaped) || !scanner.take(':'))
            return false;
        const bool keep
            = std::any_of(fields.cbegin(), fields.cend(), [&](const QLatin1String &field) {
                  return isField(field, key, size, escaped);
              });
        if (!scanner.skip(2))
            return false;
        if (!keep)
            continue;
        if (members.size() > 1)
            members += ',';
        members.append(member, int(scanner.position() - member));
    } while (scanner.take(','));
    if (!scanner.take('}'))
        return false;
    members += '}';
    QJsonParseError error;
    *kept = QJsonDocument::fromJson(members, &error).object();
    return error.error == QJsonParseError::NoError;
}

ResourcePage readResourcePage(const QByteArray &text, QueryResourceType type)
{
    ResourcePage page;
    JsonScanner scanner(text);
    if (!scanner.take('['))
        return page;
    const auto finish = [&] {
        if (!scanner.take(']') || !scanner.atEnd())
            return ResourcePage();
        page.isArray = true;
        return page;
    };
    if (scanner.next(']'))
        return finish();
    do {
        ++page.size;
        if (!scanner.next('{')) {
            if (!scanner.skip(1))
                return ResourcePage();
            ++page.unreadable;
            continue;
        }
        QJsonObject kept;
        if (!readKeptFields(scanner, type, &kept))
            return ResourcePage();
        const QJsonValue id = kept.value(QLatin1String("id"));
        if (!id.isString() || id.toString().isEmpty()) {
            ++page.unreadable;
            continue;
        }
        page.ids.append(id.toString());
        page.resources.append(kept);
    } while (scanner.take(','));
    return finish();
}
