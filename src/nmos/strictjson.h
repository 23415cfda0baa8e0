#pragma once

#include <QByteArray>

#include <simdjson.h>

// Registry pages and grains are read with simdjson's DOM: it validates the whole text as
// strict JSON (RFC 8259, UTF-8, at most 1024 levels deep) and builds its tree several times
// faster than QJsonDocument, so only the few values the application keeps become Qt values.
// Each thread has a parser of its own; the root stays valid until the thread's next read.
simdjson::error_code readStrictJson(const QByteArray &text, simdjson::dom::element *root);
