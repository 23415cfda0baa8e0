/*
 * Parses JSON schemas, read from a file or given inline, checks values against them and words the
 * first error as a pointer and a message. Both validate() overloads look in their own cache, call
 * parse() on a miss and end in check(), where they share one validator. load() reads the files,
 * for validate() as well as for the references met while parsing. The caches and the validator
 * change inside const methods without a lock, so calls on one object must not overlap.
 */
#include "schemavalidator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <valijson/adapters/qtjson_adapter.hpp>
#include <valijson/schema.hpp>
#include <valijson/schema_parser.hpp>
#include <valijson/validation_results.hpp>
#include <valijson/validator.hpp>

#include <stdexcept>

namespace {

// Dotted quads of 0 to 255 without leading zeros.
const QString ipv4Octet = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])");
// One octet, then three times a dot and an octet. Left without "^" and "$" because ipv6Pattern()
// sets it inside longer forms; whoever uses it alone adds them.
const QString ipv4 = ipv4Octet + QStringLiteral("(\\.") + ipv4Octet + QStringLiteral("){3}");

// RFC 4291 section 2.2: eight groups, one run of them shortened to "::", the last two
// optionally written as an IPv4 address; no zone.
QString ipv6Pattern()
{
    const QString group = QStringLiteral("[0-9A-Fa-f]{1,4}");
    // A regular expression cannot add up the groups on both sides of "::", so the splits are
    // listed one by one. With up to two groups after it, for instance, at most five may come
    // before, which leaves at least one for "::" to stand for. "fe80::1" takes the third form:
    // "fe80:", then ":", then "1".
    const QStringList forms = {
        QStringLiteral("(%1:){7}%1").arg(group),
        QStringLiteral("(%1:){1,7}:").arg(group),
        QStringLiteral("(%1:){1,6}:%1").arg(group),
        QStringLiteral("(%1:){1,5}(:%1){1,2}").arg(group),
        QStringLiteral("(%1:){1,4}(:%1){1,3}").arg(group),
        QStringLiteral("(%1:){1,3}(:%1){1,4}").arg(group),
        QStringLiteral("(%1:){1,2}(:%1){1,5}").arg(group),
        QStringLiteral("%1:(:%1){1,6}").arg(group),
        QStringLiteral(":((:%1){1,7}|:)").arg(group),
        QStringLiteral("(%1:){6}%2").arg(group, ipv4),
        QStringLiteral("(%1:){0,5}:%2").arg(group, ipv4),
        QStringLiteral("::(%1:){0,5}%2").arg(group, ipv4),
        QStringLiteral("(%1:){1,4}:(%1:){0,3}%2").arg(group, ipv4),
    };
    // The brackets make "^" and "$" hold for every form; without them they would bind only the
    // first and the last.
    return QStringLiteral("^(") + forms.join(QLatin1Char('|')) + QStringLiteral(")$");
}

// The schema with a pattern beside each "format" of "ipv4" or "ipv6" that has none.
QJsonValue withAddressPatterns(const QJsonValue &schema)
{
    static const QString ipv6 = ipv6Pattern();
    if (schema.isArray()) {
        QJsonArray items;
        for (const QJsonValue &item : schema.toArray())
            items.append(withAddressPatterns(item));
        return items;
    }
    if (!schema.isObject())
        return schema;
    QJsonObject object = schema.toObject();
    // Goes through every member, whatever its keyword, so a "format" is found at any depth, below
    // "properties" as well as in an "allOf" array.
    for (auto member = object.begin(); member != object.end(); ++member)
        *member = withAddressPatterns(*member);
    // Empty when "format" is not a string, as below "properties" where it is the name of a field
    // and holds a schema; such an object gets no pattern.
    const QString format = object.value(QLatin1String("format")).toString();
    // A pattern of the schema's own is kept. The test also makes a second pass harmless, which
    // happens: load() adds the patterns, and parse() goes over the same document again.
    if (!object.contains(QLatin1String("pattern"))) {
        if (format == QLatin1String("ipv4"))
            object.insert(QStringLiteral("pattern"), QLatin1Char('^') + ipv4 + QLatin1Char('$'));
        else if (format == QLatin1String("ipv6"))
            object.insert(QStringLiteral("pattern"), ipv6);
    }
    return object;
}

// valijson's context ("<root>", "[transport_params]", "[0]") as a JSON pointer.
QString pointerOf(const std::vector<std::string> &context)
{
    QString pointer;
    for (const std::string &part : context) {
        if (part.size() < 2 || part.front() != '[' || part.back() != ']')
            continue;
        QString token = QString::fromStdString(part.substr(1, part.size() - 2));
        // "~" has to go first. "a/b" becomes "a~1b"; in the other order the new "~" would be
        // escaped too, giving "a~01b".
        token.replace(QLatin1Char('~'), QLatin1String("~0"))
            .replace(QLatin1Char('/'), QLatin1String("~1"));
        pointer += QLatin1Char('/') + token;
    }
    return pointer.isEmpty() ? QStringLiteral("(root)") : pointer;
}

} // namespace

SchemaValidator::SchemaValidator(const QString &directory)
    : directory(directory), checker(std::make_unique<valijson::Validator>())
{
}

// Defined here, where valijson::Validator is a complete type; the header only declares it, and
// unique_ptr needs the whole type to delete it.
SchemaValidator::~SchemaValidator() = default;

QString SchemaValidator::validate(const QJsonValue &value, const QString &schemaFile) const
{
    auto found = parsed.find(schemaFile);
    if (found == parsed.end()) {
        // Failures are not cached: a file that could not be read or parsed is tried again at the
        // next call.
        const QJsonValue document = load(schemaFile);
        if (!document.isObject())
            return QStringLiteral("schema %1 cannot be read").arg(schemaFile);
        QString error;
        std::shared_ptr<const valijson::Schema> schema = parse(document.toObject(), &error);
        if (!schema)
            return error;
        found = parsed.emplace(schemaFile, std::move(schema)).first;
    }

    return check(*found->second, value);
}

QString SchemaValidator::validate(const QJsonValue &value, const QJsonObject &schema) const
{
    const QByteArray key = QJsonDocument(schema).toJson(QJsonDocument::Compact);
    auto found = inlineParsed.find(key);
    if (found == inlineParsed.end()) {
        QString error;
        std::shared_ptr<const valijson::Schema> parsedSchema = parse(schema, &error);
        if (!parsedSchema)
            return error;
        // With 256 schemas held, the next new one empties the cache and then stands in it alone.
        // One that fails to parse has returned above and clears nothing.
        if (inlineParsed.size() >= maxInlineSchemas) {
            inlineParsed.clear();
            checker = std::make_unique<valijson::Validator>();
        }
        found = inlineParsed.emplace(key, std::move(parsedSchema)).first;
    }
    return check(*found->second, value);
}

QString SchemaValidator::check(const valijson::Schema &schema, const QJsonValue &value) const
{
    valijson::ValidationResults results;
    const valijson::adapters::QtJsonAdapter target(value);
    if (checker->validate(schema, target, &results))
        return {};
    // The first error is the innermost one, which names the field at fault.
    valijson::ValidationResults::Error first;
    results.popError(first);
    return pointerOf(first.context) + QStringLiteral(": ")
        + QString::fromStdString(first.description);
}

std::shared_ptr<const valijson::Schema> SchemaValidator::parse(const QJsonObject &schema,
                                                               QString *error) const
{
    // valijson takes a pointer and gives it back through release, so each document is copied to
    // the heap here and deleted there. Null stands for a file that load() could not read.
    const auto fetch = [this](const std::string &uri) -> const QJsonValue * {
        const QJsonValue document = load(QString::fromStdString(uri));
        return document.isObject() ? new QJsonValue(document) : nullptr;
    };
    const auto release = [](const QJsonValue *document) { delete document; };

    auto parsedSchema = std::make_shared<valijson::Schema>();
    // valijson 1.0 recurses without end on a "$ref" at the root; one level down it follows it.
    const QJsonValue root = schema.contains(QLatin1String("$ref"))
        ? QJsonObject {{QStringLiteral("allOf"), QJsonArray {withAddressPatterns(schema)}}}
        : withAddressPatterns(schema);
    const valijson::adapters::QtJsonAdapter adapter(root);
    // Parse failures come as exceptions; they end here as text, so that validate() can return them
    // like any other error.
    try {
        valijson::SchemaParser(valijson::SchemaParser::kDraft4)
            .populateSchema(adapter, *parsedSchema, fetch, release);
    } catch (const std::exception &failure) {
        *error = QStringLiteral("schema cannot be read: %1").arg(QString::fromUtf8(failure.what()));
        return nullptr;
    }
    return parsedSchema;
}

QJsonValue SchemaValidator::load(const QString &file) const
{
    QFile source(QDir(directory).filePath(file));
    if (!source.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(source.readAll());
    // A missing file, broken JSON and an array at the top all give a null value, so callers need
    // only test isObject().
    return document.isObject() ? withAddressPatterns(document.object()) : QJsonValue();
}
