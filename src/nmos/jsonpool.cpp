#include "nmos/jsonpool.h"

#include <QJsonDocument>

namespace {

template <typename Value> QByteArray textOf(const Value &value)
{
    return QJsonDocument(value).toJson(QJsonDocument::Compact);
}

} // namespace

QJsonObject JsonPool::take(const QJsonObject &value)
{
    return value.isEmpty() ? value : take(textOf(value)).toObject();
}

QJsonArray JsonPool::take(const QJsonArray &value)
{
    return value.isEmpty() ? value : take(textOf(value)).toArray();
}

void JsonPool::drop(const QJsonObject &value)
{
    if (!value.isEmpty())
        drop(textOf(value));
}

void JsonPool::drop(const QJsonArray &value)
{
    if (!value.isEmpty())
        drop(textOf(value));
}

QJsonValue JsonPool::take(const QByteArray &text)
{
    auto found = values.find(text);
    if (found == values.end()) {
        // Read anew from its text, so that it holds nothing of the resource it came with.
        const QJsonDocument document = QJsonDocument::fromJson(text);
        found = values.insert(
            text,
            {document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0});
    }
    ++found->uses;
    return found->value;
}

void JsonPool::drop(const QByteArray &text)
{
    const auto found = values.find(text);
    if (found != values.end() && --found->uses <= 0)
        values.erase(found);
}
