/*
 * Checks a JSON value against a schema by recursion and reports the first violation as text, where
 * an empty text means valid. Each step handles references first, then type, enum and combined
 * schemas, and then the keywords for the value's own kind, which lead back into the same check for
 * members and items. A location goes along with the recursion: the schema file, against which
 * references are resolved, and the path of the value, which opens the error message. Schema files
 * are read from one directory and cached.
 */
#include "jsonschemavalidator.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

namespace {

// Returns false so that a check can report and leave in one statement. The text is never empty,
// which matters because validate() hands back only the text and its callers take an empty one as
// success.
bool fail(QString *error, const QString &path, const QString &message)
{
    *error = (path.isEmpty() ? QStringLiteral("(root)") : path) + QStringLiteral(": ") + message;
    return false;
}

QString child(const QString &path, const QString &key)
{
    // Builds a JSON Pointer step. "~" has to be escaped before "/": the key "a/b" becomes "a~1b",
    // whereas the other order would turn the new "~" into "~0" and give "a~01b".
    QString escaped = key;
    escaped.replace(QLatin1Char('~'), QLatin1String("~0"))
        .replace(QLatin1Char('/'), QLatin1String("~1"));
    return path + QLatin1Char('/') + escaped;
}

// Judges by value, not by notation: 3.0 is an integer and 3.5 is not. The finite test is needed
// because an infinity equals its own floor.
bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && std::floor(value.toDouble()) == value.toDouble()
        && std::isfinite(value.toDouble());
}

bool matchesFormat(const QString &value, const QString &format)
{
    if (format == QLatin1String("ipv4")) {
        static const QRegularExpression dotted(
            QStringLiteral("^(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])"
                           "(\\.(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])){3}$"));
        return dotted.match(value).hasMatch();
    }
    if (format == QLatin1String("ipv6")) {
        const QHostAddress address(value);
        // QHostAddress does the parsing, but it also takes a zone suffix such as "%eth0", which is
        // ruled out here.
        return value.contains(QLatin1Char(':')) && !value.contains(QLatin1Char('%'))
            && address.protocol() == QAbstractSocket::IPv6Protocol;
    }
    // Other formats, and a schema without "format", put no condition on the string.
    return true;
}

} // namespace

JsonSchemaValidator::JsonSchemaValidator(const QString &directory) : directory(directory) { }

QString JsonSchemaValidator::validate(const QJsonValue &value, const QString &schemaFile) const
{
    QString error;
    const QJsonObject schema = load(schemaFile);
    // Covers a file that cannot be opened, one that does not hold a JSON object, and an empty
    // schema. Without this test an empty schema would accept every value.
    if (schema.isEmpty())
        return QStringLiteral("schema %1 cannot be read").arg(schemaFile);
    check(value, schema, {schemaFile, QString()}, &error);
    return error;
}

// Takes a schema that does not come from a file, such as the constraint of one transport parameter
// in ConnectionEndpoint::stage(), so the location starts without a file name.
QString JsonSchemaValidator::validate(const QJsonValue &value, const QJsonObject &schema) const
{
    QString error;
    check(value, schema, {QString(), QString()}, &error);
    return error;
}

// Failures are cached as an empty object, so a file that could not be read is not tried again, and
// a file changed on disk is not read again by this validator.
QJsonObject JsonSchemaValidator::load(const QString &file) const
{
    const auto cached = cache.constFind(file);
    if (cached != cache.constEnd())
        return *cached;
    QFile source(QDir(directory).filePath(file));
    QJsonObject schema;
    if (source.open(QIODevice::ReadOnly))
        schema = QJsonDocument::fromJson(source.readAll()).object();
    cache.insert(file, schema);
    return schema;
}

// Stops at the first violation. Keywords for another kind of value have no effect: "minLength"
// says nothing about a number. Null and boolean values are finished after the combinations, and a
// schema without known keywords accepts everything.
bool JsonSchemaValidator::check(const QJsonValue &value, const QJsonObject &schema,
                                const Location &at, QString *error) const
{
    // Draft-04 section 7: beside "$ref" every other keyword is ignored.
    if (schema.contains(QLatin1String("$ref")))
        return checkRef(value, schema.value(QLatin1String("$ref")).toString(), at, error);

    if (schema.contains(QLatin1String("type"))
        && !checkType(value, schema.value(QLatin1String("type"))))
        return fail(error, at.path, QStringLiteral("wrong type"));
    if (schema.contains(QLatin1String("enum"))
        && !schema.value(QLatin1String("enum")).toArray().contains(value))
        return fail(error, at.path, QStringLiteral("not one of the allowed values"));
    if (!checkCombinations(value, schema, at, error))
        return false;
    if (value.isString())
        return checkString(value.toString(), schema, at, error);
    if (value.isDouble())
        return checkNumber(value.toDouble(), schema, at, error);
    if (value.isObject())
        return checkObject(value.toObject(), schema, at, error);
    if (value.isArray())
        return checkArray(value.toArray(), schema, at, error);
    return true;
}

// Splits the reference at "#". "a.json#/definitions/b" loads a.json and steps through
// "definitions" and "b"; "#/definitions/b" stays in the current file; "a.json" alone means the
// whole document.
bool JsonSchemaValidator::checkRef(const QJsonValue &value, const QString &ref, const Location &at,
                                   QString *error) const
{
    const int hash = ref.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? ref : ref.left(hash);
    const QString pointer = hash < 0 ? QString() : ref.mid(hash + 1);
    // The file changes to that of the target, so that a "#" reference inside it is resolved there.
    // The path stays, because it tells where the value is, not the schema.
    const Location target {file.isEmpty() ? at.file : file, at.path};
    const QJsonObject document = load(target.file);
    QJsonValue schema = document;
    const QStringList tokens = pointer.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (QString token : tokens) {
        // Undoes the escaping in the reverse order of child(). "~01" stands for "~1"; replacing
        // "~0" first would make it "~1" and then "/".
        token.replace(QLatin1String("~1"), QLatin1String("/"))
            .replace(QLatin1String("~0"), QLatin1String("~"));
        schema = schema.toObject().value(token);
    }
    // The test for an empty document is needed as well: an unreadable file gives an empty object,
    // which would otherwise pass as a schema that accepts everything. A step that leads nowhere
    // leaves an undefined value, which is not an object.
    if (document.isEmpty() || !schema.isObject())
        return fail(error, at.path, QStringLiteral("unresolvable reference %1").arg(ref));
    return check(value, schema.toObject(), target, error);
}

// A list of types is met by any one of them. An unknown type name matches nothing, so the value is
// then rejected.
bool JsonSchemaValidator::checkType(const QJsonValue &value, const QJsonValue &type) const
{
    if (type.isArray()) {
        const QJsonArray types = type.toArray();
        for (const QJsonValue &one : types) {
            if (checkType(value, one))
                return true;
        }
        return false;
    }
    const QString name = type.toString();
    if (name == QLatin1String("object"))
        return value.isObject();
    if (name == QLatin1String("array"))
        return value.isArray();
    if (name == QLatin1String("string"))
        return value.isString();
    if (name == QLatin1String("number"))
        return value.isDouble();
    if (name == QLatin1String("integer"))
        return isInteger(value);
    if (name == QLatin1String("boolean"))
        return value.isBool();
    if (name == QLatin1String("null"))
        return value.isNull();
    return false;
}

// Failures inside "anyOf", "oneOf" and "not" go to local strings, since a failed alternative can
// be part of a valid result. Written to *error, such text would make validate() report a valid
// value as invalid.
bool JsonSchemaValidator::checkCombinations(const QJsonValue &value, const QJsonObject &schema,
                                            const Location &at, QString *error) const
{
    QString ignored;
    const QJsonArray allOf = schema.value(QLatin1String("allOf")).toArray();
    for (const QJsonValue &part : allOf) {
        if (!check(value, part.toObject(), at, error))
            return false;
    }
    if (schema.contains(QLatin1String("anyOf"))) {
        const QJsonArray anyOf = schema.value(QLatin1String("anyOf")).toArray();
        QString first;
        bool matched = false;
        for (const QJsonValue &part : anyOf) {
            QString partError;
            if (check(value, part.toObject(), at, &partError)) {
                matched = true;
                break;
            }
            // Keeps the message of the first alternative only, as a hint for the case that none of
            // them matches.
            if (first.isEmpty())
                first = partError;
        }
        if (!matched)
            return fail(error, at.path, QStringLiteral("no alternative matches (%1)").arg(first));
    }
    if (schema.contains(QLatin1String("oneOf"))) {
        const QJsonArray oneOf = schema.value(QLatin1String("oneOf")).toArray();
        int matches = 0;
        // Tries every alternative without stopping early, because a second match makes the value
        // invalid: two matches out of three fail just as none does.
        for (const QJsonValue &part : oneOf) {
            if (check(value, part.toObject(), at, &ignored))
                ++matches;
        }
        if (matches != 1)
            return fail(
                error, at.path,
                QStringLiteral("matches %1 alternatives instead of exactly one").arg(matches));
    }
    if (schema.contains(QLatin1String("not"))
        && check(value, schema.value(QLatin1String("not")).toObject(), at, &ignored))
        return fail(error, at.path, QStringLiteral("matches a form that is not allowed"));
    return true;
}

bool JsonSchemaValidator::checkString(const QString &value, const QJsonObject &schema,
                                      const Location &at, QString *error) const
{
    // Counts Unicode code points, not QString's UTF-16 units. A character outside the basic plane
    // takes two units but counts as 1 towards the limits.
    const int length = value.toUcs4().size();
    if (schema.contains(QLatin1String("minLength"))
        && length < schema.value(QLatin1String("minLength")).toInt())
        return fail(error, at.path, QStringLiteral("too short"));
    if (schema.contains(QLatin1String("maxLength"))
        && length > schema.value(QLatin1String("maxLength")).toInt())
        return fail(error, at.path, QStringLiteral("too long"));
    if (schema.contains(QLatin1String("pattern"))) {
        const QRegularExpression pattern(schema.value(QLatin1String("pattern")).toString());
        // The search is not anchored: a pattern "b" accepts "abc", so a schema that means the
        // whole string has to use "^" and "$" itself.
        if (!pattern.match(value).hasMatch())
            return fail(error, at.path, QStringLiteral("does not match %1").arg(pattern.pattern()));
    }
    const QString format = schema.value(QLatin1String("format")).toString();
    if (!matchesFormat(value, format))
        return fail(error, at.path, QStringLiteral("is not an %1 address").arg(format));
    return true;
}

// The exclusive keywords are the draft-04 booleans, which only sharpen the limit beside them. With
// a minimum of 1, the value 1 passes; with "exclusiveMinimum" true it fails and 1.5 passes.
// Without "minimum" the flag is not looked at.
bool JsonSchemaValidator::checkNumber(double value, const QJsonObject &schema, const Location &at,
                                      QString *error) const
{
    if (schema.contains(QLatin1String("minimum"))) {
        const double minimum = schema.value(QLatin1String("minimum")).toDouble();
        const bool exclusive = schema.value(QLatin1String("exclusiveMinimum")).toBool();
        if (value < minimum || (exclusive && value == minimum))
            return fail(error, at.path, QStringLiteral("below the minimum %1").arg(minimum));
    }
    if (schema.contains(QLatin1String("maximum"))) {
        const double maximum = schema.value(QLatin1String("maximum")).toDouble();
        const bool exclusive = schema.value(QLatin1String("exclusiveMaximum")).toBool();
        if (value > maximum || (exclusive && value == maximum))
            return fail(error, at.path, QStringLiteral("above the maximum %1").arg(maximum));
    }
    return true;
}

// A member must satisfy its entry in "properties" and also every name pattern that matches it;
// "additionalProperties" applies only to members that neither covers. With the property "a", the
// pattern "^x-" and additionalProperties false, "x-1" is checked by its pattern, while "b" fails
// with the path "/b".
bool JsonSchemaValidator::checkObject(const QJsonObject &value, const QJsonObject &schema,
                                      const Location &at, QString *error) const
{
    const QJsonArray required = schema.value(QLatin1String("required")).toArray();
    for (const QJsonValue &name : required) {
        if (!value.contains(name.toString()))
            return fail(error, at.path, QStringLiteral("lacks \"%1\"").arg(name.toString()));
    }
    const QJsonObject properties = schema.value(QLatin1String("properties")).toObject();
    const QJsonObject patterns = schema.value(QLatin1String("patternProperties")).toObject();
    const QJsonValue additional = schema.value(QLatin1String("additionalProperties"));
    for (auto member = value.begin(); member != value.end(); ++member) {
        const Location inner {at.file, child(at.path, member.key())};
        bool known = false;
        if (properties.contains(member.key())) {
            known = true;
            if (!check(member.value(), properties.value(member.key()).toObject(), inner, error))
                return false;
        }
        for (auto pattern = patterns.begin(); pattern != patterns.end(); ++pattern) {
            if (!QRegularExpression(pattern.key()).match(member.key()).hasMatch())
                continue;
            known = true;
            if (!check(member.value(), pattern.value().toObject(), inner, error))
                return false;
        }
        if (known)
            continue;
        // If the keyword is absent or true, neither condition holds and the unknown member is
        // accepted unchecked.
        if (additional.isBool() && !additional.toBool())
            return fail(error, inner.path, QStringLiteral("is not an allowed member"));
        if (additional.isObject() && !check(member.value(), additional.toObject(), inner, error))
            return false;
    }
    return true;
}

bool JsonSchemaValidator::checkArray(const QJsonArray &value, const QJsonObject &schema,
                                     const Location &at, QString *error) const
{
    if (schema.contains(QLatin1String("minItems"))
        && value.size() < schema.value(QLatin1String("minItems")).toInt())
        return fail(error, at.path, QStringLiteral("too few items"));
    if (schema.contains(QLatin1String("maxItems"))
        && value.size() > schema.value(QLatin1String("maxItems")).toInt())
        return fail(error, at.path, QStringLiteral("too many items"));
    if (schema.value(QLatin1String("uniqueItems")).toBool()) {
        // Compares each pair once, so the work grows with the square of the length: 4 items take
        // up to 6 comparisons.
        for (int i = 0; i < value.size(); ++i) {
            for (int j = i + 1; j < value.size(); ++j) {
                if (value.at(i) == value.at(j))
                    return fail(error, at.path, QStringLiteral("items are not unique"));
            }
        }
    }
    // An object in "items" applies to each item. An array applies by position, and
    // "additionalItems" rules the rest: with two positional schemas and additionalItems false, a
    // third item fails at "/2".
    const QJsonValue items = schema.value(QLatin1String("items"));
    const QJsonValue additional = schema.value(QLatin1String("additionalItems"));
    for (int i = 0; i < value.size(); ++i) {
        const Location inner {at.file, child(at.path, QString::number(i))};
        QJsonValue itemSchema = items;
        if (items.isArray()) {
            const QJsonArray positional = items.toArray();
            if (i < positional.size()) {
                itemSchema = positional.at(i);
            } else if (additional.isBool() && !additional.toBool()) {
                return fail(error, inner.path, QStringLiteral("is not an allowed item"));
            } else {
                itemSchema = additional;
            }
        }
        // An absent "items", or an "additionalItems" that is absent or true, leaves no object
        // here, and the item is accepted unchecked.
        if (itemSchema.isObject() && !check(value.at(i), itemSchema.toObject(), inner, error))
            return false;
    }
    return true;
}
