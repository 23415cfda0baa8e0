#pragma once

#include <QString>

// The folder of the built-in IS-05 v1.1 JSON schemas that staged requests are checked
// against.
QString is05SchemaDirectory();
