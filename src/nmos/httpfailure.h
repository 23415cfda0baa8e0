#pragma once

#include <QByteArray>
#include <QString>

// What a node's failure status says: "HTTP status <code>", followed by the "error" and
// "debug" texts when the body is an NMOS error response (IS-04 v1.3 and IS-05 v1.1
// schemas/error.json), as in "HTTP status 400: <error> (<debug>)". Each text is put on one
// line and cut to a readable length; any other body adds nothing.
QString httpFailureText(int status, const QByteArray &body);
