#pragma once

#include <QByteArray>

#include <simdjson.h>

// Registry pages, and the resources of grains, are read with simdjson's DOM: it validates the whole
// text as strict JSON (RFC 8259, UTF-8, at most 1024 levels deep) and builds its tree several times
// faster than QJsonDocument, so only the few values the application keeps become Qt values.
// The tree lives in the parser, the root valid until the parser's next read; a parser of
// each read gives its memory back with it (a page's tree can be many times its text).
simdjson::error_code readStrictJson(simdjson::dom::parser &parser, const QByteArray &text,
                                    simdjson::dom::element *root);
