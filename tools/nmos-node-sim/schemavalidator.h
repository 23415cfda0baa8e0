#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstddef>
#include <map>
#include <memory>

namespace valijson {
class Schema;
class Validator;
} // namespace valijson

// Checks JSON values against the JSON Schema draft-04 documents of a directory, such as the
// AMWA ones, with valijson. A "$ref" names a file of the directory, optionally followed by a
// "#/..." pointer. valijson leaves "format" unchecked but for dates and times, so "ipv4" and
// "ipv6" are checked by a pattern added beside them as the schemas are read.
class SchemaValidator
{
public:
    explicit SchemaValidator(const QString &directory);
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator &) = delete;
    SchemaValidator &operator=(const SchemaValidator &) = delete;

    // Empty when the value is valid, else the first error found, e.g.
    // "/activation/mode: Failed to match against any enum values."
    QString validate(const QJsonValue &value, const QString &schemaFile) const;
    // Against a schema given inline; it may refer to files of the directory.
    QString validate(const QJsonValue &value, const QJsonObject &schema) const;

    // Inline schemas kept parsed; past this many the cache starts over.
    static constexpr std::size_t maxInlineSchemas = 256;

private:
    // The schema parsed, or the reason it cannot be.
    std::shared_ptr<const valijson::Schema> parse(const QJsonObject &schema, QString *error) const;
    QJsonValue load(const QString &file) const;
    QString check(const valijson::Schema &schema, const QJsonValue &value) const;

    QString directory;
    // Parsing follows every reference; a file's schema is parsed once.
    mutable std::map<QString, std::shared_ptr<const valijson::Schema>> parsed;
    // The same few inline schemas (a bulk request's outline, each transport parameter's
    // constraints) come with every request; parsing one cost far more than checking against
    // it. By the schema's compact JSON.
    mutable std::map<QByteArray, std::shared_ptr<const valijson::Schema>> inlineParsed;
    // Kept, for the regular expressions of "pattern" it compiles once (the IPv6 one alone cost
    // more than the rest of a check); started over with the inline schemas.
    mutable std::unique_ptr<valijson::Validator> checker;
};
