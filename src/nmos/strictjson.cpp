#include "nmos/strictjson.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

simdjson::error_code readStrictJson(const QByteArray &text, simdjson::dom::element *root)
{
    // A thread pool's threads keep theirs, sized to the largest page read so far (a page's
    // size has its bound).
    thread_local simdjson::dom::parser parser;
    // The text has no padding of its own: the parser reads a padded copy.
    return parser.parse(text.constData(), size_t(text.size()), true).get(*root);
}

QJsonValue toJsonValue(simdjson::dom::element value)
{
    using Type = simdjson::dom::element_type;
    switch (value.type()) {
    case Type::ARRAY: {
        const simdjson::dom::array items = value.get_array().value_unsafe();
        QJsonArray array;
        for (const simdjson::dom::element item : items)
            array.append(toJsonValue(item));
        return array;
    }
    case Type::OBJECT: {
        const simdjson::dom::object members = value.get_object().value_unsafe();
        QJsonObject object;
        for (const simdjson::dom::key_value_pair member : members)
            object.insert(QString::fromUtf8(member.key.data(), int(member.key.size())),
                          toJsonValue(member.value));
        return object;
    }
    case Type::INT64:
        return qint64(value.get_int64().value_unsafe());
    case Type::UINT64:
        return double(value.get_uint64().value_unsafe());
    case Type::DOUBLE:
        return value.get_double().value_unsafe();
    case Type::STRING: {
        const std::string_view text = value.get_string().value_unsafe();
        return QString::fromUtf8(text.data(), int(text.size()));
    }
    case Type::BOOL:
        return value.get_bool().value_unsafe();
    case Type::NULL_VALUE:
        break;
    }
    return QJsonValue::Null;
}
