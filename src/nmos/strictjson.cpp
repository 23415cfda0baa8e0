#include "nmos/strictjson.h"

simdjson::error_code readStrictJson(const QByteArray &text, simdjson::dom::element *root)
{
    // A thread pool's threads keep theirs, sized to the largest page read so far (a page's
    // size has its bound).
    thread_local simdjson::dom::parser parser;
    // The text has no padding of its own: the parser reads a padded copy.
    return parser.parse(text.constData(), size_t(text.size()), true).get(*root);
}
