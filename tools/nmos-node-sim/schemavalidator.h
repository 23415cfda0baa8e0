#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <map>
#include <memory>

namespace valijson {
class Schema;
}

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

private:
    // The schema parsed, or the reason it cannot be.
    std::shared_ptr<const valijson::Schema> parse(const QJsonObject &schema, QString *error) const;
    QJsonValue load(const QString &file) const;
    static QString check(const valijson::Schema &schema, const QJsonValue &value);

    QString directory;
    // Parsing follows every reference; a file's schema is parsed once.
    mutable std::map<QString, std::shared_ptr<const valijson::Schema>> parsed;
};
