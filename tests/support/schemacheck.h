#pragma once

#include <QByteArray>
#include <QString>

// Validates JSON against the official AMWA schemas (IS-04 v1.3, IS-05 v1.1) with Debian's
// python3-jsonschema. Returns an empty string when the document is valid, else the errors.
QString schemaErrors(const QByteArray &json, const QString &schemaFile);

// "<AMWA folder>/is-04-v1.3/APIs/schemas/<name>"
QString is04Schema(const QString &name);
// "<AMWA folder>/is-05-v1.1/APIs/schemas/<name>"
QString is05Schema(const QString &name);
// "<AMWA folder>/is-04-v1.3/examples/<name>"
QString is04Example(const QString &name);
