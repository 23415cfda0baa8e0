#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Checks JSON values against JSON Schema draft-04 documents such as the AMWA ones. A "$ref"
// names a file beside the referring schema, optionally followed by a "#/..." pointer.
// "format" is checked for "ipv4" and "ipv6"; other formats are annotations only.
class JsonSchemaValidator
{
public:
    explicit JsonSchemaValidator(const QString &directory);

    // Empty when the value is valid, else the first error found, e.g.
    // "/activation/mode: no alternative matches".
    QString validate(const QJsonValue &value, const QString &schemaFile) const;
    // Against a schema given inline; it may refer to files of the directory.
    QString validate(const QJsonValue &value, const QJsonObject &schema) const;

private:
    struct Location
    {
        QString file;
        QString path; // of the value, as a JSON pointer
    };

    bool check(const QJsonValue &value, const QJsonObject &schema, const Location &at,
               QString *error) const;
    bool checkRef(const QJsonValue &value, const QString &ref, const Location &at,
                  QString *error) const;
    bool checkType(const QJsonValue &value, const QJsonValue &type) const;
    bool checkCombinations(const QJsonValue &value, const QJsonObject &schema, const Location &at,
                           QString *error) const;
    bool checkString(const QString &value, const QJsonObject &schema, const Location &at,
                     QString *error) const;
    bool checkNumber(double value, const QJsonObject &schema, const Location &at,
                     QString *error) const;
    bool checkObject(const QJsonObject &value, const QJsonObject &schema, const Location &at,
                     QString *error) const;
    bool checkArray(const QJsonArray &value, const QJsonObject &schema, const Location &at,
                    QString *error) const;
    QJsonObject load(const QString &file) const;

    QString directory;
    mutable QHash<QString, QJsonObject> cache;
};
