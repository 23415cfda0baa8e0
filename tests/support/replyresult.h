#pragma once

#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QString>

// A finished exchange as NmosReply gives it (tst_nmosreply shows which fields it sets for
// what), for tests of the code that reads one.
inline NmosReply::Result replyResult(int status,
                                     QNetworkReply::NetworkError error = QNetworkReply::NoError,
                                     const QString &errorText = QString(),
                                     const QByteArray &body = QByteArray(), bool cutShort = false)
{
    NmosReply::Result result;
    result.httpStatus = status;
    result.error = error;
    result.errorText = errorText;
    result.body = body;
    result.cutShort = cutShort;
    return result;
}
