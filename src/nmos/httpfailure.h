#pragma once

#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// What a node's failure status says: "HTTP status <code>", followed by the "error" and
// "debug" texts when the body is an NMOS error response (IS-04 v1.3 and IS-05 v1.1
// schemas/error.json), as in "HTTP status 400: <error> (<debug>)". Each text is put on one
// line and cut to a readable length; any other body adds nothing.
QString httpFailureText(int status, const QByteArray &body);

// Why an exchange brought no 2xx answer; empty where it did. An answer of 300 or more is the
// failure, told as httpFailureText tells it, and where the exchange then failed on its own
// account (cut short by its timeout or size limit, or its connection lost) that cause follows:
// "HTTP status 500 (cut short: Answer larger than 1 MB)". Without an answer the cause is the
// reply's own text. With a target, the text names it first: "host:port: cause".
QString replyFailureText(const NmosReply::Result &result, const QUrl &target = QUrl());
