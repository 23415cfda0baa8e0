#include "nmos/strictjson.h"

simdjson::error_code readStrictJson(simdjson::dom::parser &parser, const QByteArray &text,
                                    simdjson::dom::element *root)
{
    // The text has no padding of its own: the parser reads a padded copy.
    return parser.parse(text.constData(), size_t(text.size()), true).get(*root);
}
