#include "is05schemas.h"

#include <QtGlobal>

// Outside any namespace: the resource initialiser is a global function.
QString is05SchemaDirectory()
{
    Q_INIT_RESOURCE(is05schemas);
    return QStringLiteral(":/is-05-schemas");
}
