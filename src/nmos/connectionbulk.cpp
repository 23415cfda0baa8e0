/*
 * Stages several receivers of one device with a single POST, once the device is known to list a
 * bulk resource at its Connection API base. prefetchConnectionApi() and offersBulk() ask for the
 * same base document; bulkStageReceivers() builds its URL from that base and leaves it to
 * BulkAnswer to write the body and judge the answer.
 */
#include "nmos/nmosclient.h"

#include "nmos/bulkanswer.h"
#include "nmos/connectionbase.h"
#include "nmos/nmoslogging.h"
#include "nmos/requesttarget.h"

#include <QJsonDocument>

// The Connection API's bulk interface (IS-05 v1.1 and v1.0 alike): several receivers of one
// device staged in one request, as the IS-05 controller rules recommend.

namespace {

QString baseText(const NmosClient::ReceiverInfo &receiver)
{
    return ConnectionBase::of(receiver.connectionApi, receiver.address, nullptr).toString();
}

} // namespace

void NmosClient::prefetchConnectionApi(const ReceiverInfo &receiver)
{
    const QString base = baseText(receiver);
    if (!base.isEmpty())
        prefetch(base, receiver.address, NmosReply::documentLimit);
}

bool NmosClient::offersBulk(const ReceiverInfo &receiver)
{
    const QString base = baseText(receiver);
    if (base.isEmpty())
        return false;
    int status = 0;
    // A body that is no JSON array parses to an empty one below, so it counts as no bulk
    // interface, as does a status left at 0.
    const QByteArray body
        = commandGet(base, receiver.address, NmosReply::documentLimit, &status, nullptr);
    if (status / 100 != 2)
        return false;
    const QJsonArray listed = QJsonDocument::fromJson(body).array();
    return listed.contains(QJsonValue(QStringLiteral("bulk/")))
        || listed.contains(QJsonValue(QStringLiteral("bulk")));
}

// True means the batch was answered, not that each receiver took it: refusals are in *failures,
// which is written only then. On false with *unsupported set, no failure text is written here.
// failures and unsupported must not be null.
bool NmosClient::bulkStageReceivers(const ReceiverInfo &receiver,
                                    const QList<BulkAnswer::Entry> &entries,
                                    QHash<QString, QString> *failures, QString *errorText,
                                    bool *unsupported)
{
    *unsupported = false;
    const QUrl base = ConnectionBase::of(receiver.connectionApi, receiver.address, errorText);
    if (base.isEmpty())
        return false;
    // url is also exchange()'s last argument, so the log line and BulkAnswer::read() use whatever
    // address the call leaves in it.
    QUrl url = ConnectionBase::bulkReceiversUrl(base);
    const NmosReply::Result result
        = exchange("POST", url, receiver.address, NmosReply::documentLimit,
                   BulkAnswer::request(entries), &url);
    if (BulkAnswer::meansNoBulk(result.httpStatus)) {
        qCInfo(lcNmos).noquote() << "No bulk interface at" << url.toString() << "- HTTP status"
                                 << result.httpStatus << "; patching one by one";
        *unsupported = true;
        return false;
    }
    const BulkAnswer::Reading reading = BulkAnswer::read(result, url, entries);
    if (!reading.wholeFailure.isEmpty()) {
        if (errorText)
            *errorText = reading.wholeFailure;
        return false;
    }
    *failures = reading.failures;
    return true;
}
