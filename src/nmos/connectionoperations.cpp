#include "nmos/nmosclient.h"

#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/sdpcheck.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

// Connection API (IS-05 v1.1) operations and the SDP texts they carry.

namespace {

const QLatin1String senderEndpoints("senders");
const QLatin1String receiverEndpoints("receivers");

const QString senderSdpFailure = QStringLiteral("Failed to fetch Sender SDP.");

bool isSuccess(int status)
{
    return status / 100 == 2;
}

// Staged and activated in the same request (IS-05 v1.1 activation "activate_immediate").
QJsonObject immediateActivation()
{
    return {{QStringLiteral("mode"), QStringLiteral("activate_immediate")},
            {QStringLiteral("requested_time"), QJsonValue::Null}};
}

// The manifest URL comes from the network: read strictly, and anything but HTTP(S) (file,
// qrc, data, ...) would make the tool read local content and hand it to a receiver as the
// sender's SDP. Invalid when it is no http or https URL.
QUrl manifestUrl(const QString &href)
{
    const QUrl url(href, QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool http = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return url.isValid() && http && !url.host().isEmpty() ? url : QUrl();
}

// A device a registry listed is controlled where its "controls" say, not at its node.
template <typename Info> QUrl stagedUrlOf(const Info &info, QLatin1String endpoints)
{
    return info.connectionApi.isEmpty()
        ? NmosApi::stagedUrl(info.address, endpoints, info.id)
        : NmosApi::stagedUrlAt(QUrl(info.connectionApi, QUrl::StrictMode), endpoints, info.id);
}

} // namespace

bool NmosClient::fetchSenderSdp(const SenderInfo &sender, QString &sdp)
{
    const QUrl manifest = manifestUrl(sender.manifestHref);
    if (manifest.isEmpty())
        return false;
    int status = 0;
    QString error;
    const QByteArray body = commandGet(manifest, NmosReply::sdpLimit, &status, &error);
    if (!isSuccess(status) || body.isEmpty()) {
        if (!error.isEmpty())
            qCWarning(lcNmos).noquote()
                << "Sender SDP not read from" << sender.manifestHref << "-" << error;
        return false;
    }
    // Only an SDP goes on to a receiver: a manifest URL may name any page this machine reaches.
    const QString problem = sdpProblem(body);
    if (!problem.isEmpty()) {
        qCWarning(lcNmos).noquote() << "Sender SDP not taken from" << sender.manifestHref
                                    << "- the answer is no SDP:" << problem;
        return false;
    }
    sdp = QString::fromUtf8(body);
    return true;
}

void NmosClient::prefetchSenderSdp(const SenderInfo &sender)
{
    const QUrl manifest = manifestUrl(sender.manifestHref);
    if (!manifest.isEmpty())
        prefetch(manifest, NmosReply::sdpLimit);
}

bool NmosClient::activateSender(const SenderInfo &sender, QString *errorText)
{
    const QJsonObject body {
        {QStringLiteral("activation"),
         QJsonObject {{QStringLiteral("mode"), QStringLiteral("activate_immediate")}}}};
    int status = 0;
    const QUrl url = stagedUrlOf(sender, senderEndpoints);
    if (blockingPatch(networkManager(), url, body, &status) && isSuccess(status))
        return true;
    if (errorText)
        *errorText = senderSdpFailure;
    return false;
}

bool NmosClient::patchReceiver(const SenderInfo &sender, const ReceiverInfo &receiver,
                               QString *errorText)
{
    // A sender may publish its SDP only once it has been activated.
    QString sdp;
    if (!fetchSenderSdp(sender, sdp)) {
        if (!activateSender(sender, errorText))
            return false;
        if (!fetchSenderSdp(sender, sdp)) {
            if (errorText)
                *errorText = senderSdpFailure;
            return false;
        }
    }
    const QJsonObject body {
        {QStringLiteral("activation"), immediateActivation()},
        {QStringLiteral("master_enable"), true},
        {QStringLiteral("sender_id"), sender.id},
        {QStringLiteral("transport_file"),
         QJsonObject {{QStringLiteral("data"), sdp},
                      {QStringLiteral("type"), QStringLiteral("application/sdp")}}}};
    return stageReceiver(receiver, body, errorText);
}

bool NmosClient::disableReceiver(const ReceiverInfo &receiver, QString *errorText)
{
    const QJsonObject body {{QStringLiteral("activation"), immediateActivation()},
                            {QStringLiteral("master_enable"), false},
                            {QStringLiteral("transport_file"),
                             QJsonObject {{QStringLiteral("data"), QJsonValue::Null},
                                          {QStringLiteral("type"), QJsonValue::Null}}}};
    return stageReceiver(receiver, body, errorText);
}

bool NmosClient::stageReceiver(const ReceiverInfo &receiver, const QJsonObject &body,
                               QString *errorText)
{
    int status = 0;
    const QUrl url = stagedUrlOf(receiver, receiverEndpoints);
    if (!blockingPatch(networkManager(), url, body, &status, errorText))
        return false;
    if (isSuccess(status))
        return true;
    // The network layer raises no error for every status (a redirect, say); the operator must
    // still learn what failed.
    if (errorText)
        *errorText = QStringLiteral("HTTP status %1").arg(status);
    return false;
}

bool NmosClient::fetchReceiverStagedSdp(const ReceiverInfo &receiver, QString &sdp)
{
    int status = 0;
    QString error;
    const QByteArray body
        = blockingGet(networkManager(), stagedUrlOf(receiver, receiverEndpoints), &status, &error);
    QJsonObject staged;
    if (isSuccess(status)) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error == QJsonParseError::NoError && document.isObject())
            staged = document.object();
    } else {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << error;
    }
    if (staged.isEmpty())
        return false;

    const QJsonValue data
        = staged.value(QLatin1String("transport_file")).toObject().value(QLatin1String("data"));
    // A null "data" means nothing is staged; any other value is taken as its text.
    if (data.isNull())
        return false;
    sdp = data.toString();
    return true;
}
