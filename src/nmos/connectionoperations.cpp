#include "nmos/nmosclient.h"

#include "nmos/connectionbase.h"
#include "nmos/nmoslogging.h"
#include "nmos/requesttarget.h"
#include "nmos/sdpcheck.h"
#include "nmos/stagedparams.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QUrl>

// Connection API (IS-05 v1.1 and v1.0) operations and the SDP texts they carry. Both versions
// take the same members in these bodies; a v1.0 device is reached at the v1.0 base its
// controls name.

namespace {

const QLatin1String senderEndpoints("senders");
const QLatin1String receiverEndpoints("receivers");
const QLatin1String stagedResource("staged");

const QString senderSdpFailure = QStringLiteral("Failed to fetch Sender SDP.");

bool isSuccess(int status)
{
    return status / 100 == 2;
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

template <typename Info>
QUrl endpointUrlOf(const Info &info, QLatin1String endpoints, QLatin1String resource,
                   QString *errorText)
{
    const QUrl base = ConnectionBase::of(info.connectionApi, info.address, errorText);
    return base.isEmpty() ? QUrl()
                          : ConnectionBase::endpointUrl(base, endpoints, info.id, resource);
}

// The members a receiver's /staged and /active must agree on for it to run what is staged.
bool sameConnection(const QJsonObject &active, const QJsonObject &staged)
{
    const QString file = QStringLiteral("transport_file");
    const QString data = QStringLiteral("data");
    return active.value(QLatin1String("sender_id")) == staged.value(QLatin1String("sender_id"))
        && active.value(QLatin1String("master_enable"))
        == staged.value(QLatin1String("master_enable"))
        && active.value(file).toObject().value(data) == staged.value(file).toObject().value(data);
}

} // namespace

bool NmosClient::fetchSenderSdp(const SenderInfo &sender, QString &sdp)
{
    const QUrl manifest = manifestUrl(sender.manifestHref);
    if (manifest.isEmpty())
        return false;
    int status = 0;
    QString error;
    const QByteArray body
        = commandGet(manifest, sender.address, NmosReply::sdpLimit, &status, &error);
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
        prefetch(manifest, sender.address, NmosReply::sdpLimit);
}

bool NmosClient::activateSender(const SenderInfo &sender, QString *errorText)
{
    // Nothing goes to a Connection API the device does not name.
    if (!sender.connectionProblem.isEmpty()) {
        if (errorText)
            *errorText = sender.connectionProblem;
        return false;
    }
    QString refusal;
    const QUrl url = endpointUrlOf(sender, senderEndpoints, stagedResource, &refusal);
    if (url.isEmpty()) {
        if (errorText)
            *errorText = refusal;
        return false;
    }
    // The IS-05 controller rules: what a connection needs is set in the request, whatever
    // another controller staged before.
    const QJsonObject body {
        {QStringLiteral("activation"),
         QJsonObject {{QStringLiteral("mode"), QStringLiteral("activate_immediate")}}},
        {QStringLiteral("master_enable"), true}};
    int status = 0;
    QUrl answeredAt = url;
    if (patchAt(url, sender.address, body, &status, nullptr, &answeredAt) && isSuccess(status))
        return true;
    if (errorText)
        *errorText = failureAt(answeredAt, senderSdpFailure);
    return false;
}

bool NmosClient::receiverPatchBody(const SenderInfo &sender, QJsonObject &body, QString *errorText)
{
    // A sender may publish its SDP only once it has been activated.
    QString sdp;
    if (!fetchSenderSdp(sender, sdp)) {
        if (!activateSender(sender, errorText))
            return false;
        if (!fetchSenderSdp(sender, sdp)) {
            if (errorText)
                *errorText
                    = failureAt(QUrl(sender.manifestHref, QUrl::StrictMode), senderSdpFailure);
            return false;
        }
    }
    body = StagedParams::connect(sender.id, sdp, StagedParams::immediateActivation());
    return true;
}

bool NmosClient::patchReceiver(const SenderInfo &sender, const ReceiverInfo &receiver,
                               QString *errorText)
{
    QJsonObject body;
    return receiverPatchBody(sender, body, errorText) && stageReceiver(receiver, body, errorText);
}

bool NmosClient::disableReceiver(const ReceiverInfo &receiver, QString *errorText)
{
    return stageReceiver(receiver, StagedParams::disconnect(StagedParams::immediateActivation()),
                         errorText);
}

bool NmosClient::stageReceiver(const ReceiverInfo &receiver, const QJsonObject &body,
                               QString *errorText)
{
    if (!receiver.connectionProblem.isEmpty()) {
        if (errorText)
            *errorText = receiver.connectionProblem;
        return false;
    }
    QString error;
    const QUrl url = endpointUrlOf(receiver, receiverEndpoints, stagedResource, &error);
    if (url.isEmpty()) {
        if (errorText)
            *errorText = error;
        return false;
    }
    int status = 0;
    QUrl answeredAt = url;
    if (!patchAt(url, receiver.address, body, &status, &error, &answeredAt)) {
        if (errorText)
            *errorText = failureAt(answeredAt, error);
        return false;
    }
    if (isSuccess(status))
        return true;
    // The network layer raises no error for every status (a redirect, say); the operator must
    // still learn what failed.
    if (errorText)
        *errorText = failureAt(answeredAt, QStringLiteral("HTTP status %1").arg(status));
    return false;
}

QJsonObject NmosClient::receiverDocument(const ReceiverInfo &receiver, QLatin1String resource)
{
    if (!receiver.connectionProblem.isEmpty())
        return {};
    QString error;
    const QUrl url = endpointUrlOf(receiver, receiverEndpoints, resource, &error);
    int status = 0;
    QByteArray body;
    QUrl answeredAt = url;
    if (!url.isEmpty())
        body = commandGet(url, receiver.address, NmosReply::documentLimit, &status, &error,
                          &answeredAt);
    if (!isSuccess(status)) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << failureAt(answeredAt, error);
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    return parseError.error == QJsonParseError::NoError ? document.object() : QJsonObject();
}

bool NmosClient::fetchReceiverActiveSdp(const ReceiverInfo &receiver, QString &sdp,
                                        bool *stagedDiffers)
{
    const QJsonObject active = receiverDocument(receiver, QLatin1String("active"));
    if (active.isEmpty())
        return false;
    const QJsonValue data
        = active.value(QLatin1String("transport_file")).toObject().value(QLatin1String("data"));
    // A null "data" means the receiver runs no transport file; any other value is taken as
    // its text.
    if (data.isNull())
        return false;
    sdp = data.toString();
    if (stagedDiffers) {
        const QJsonObject staged = receiverDocument(receiver, stagedResource);
        *stagedDiffers = !staged.isEmpty() && !sameConnection(active, staged);
    }
    return true;
}
