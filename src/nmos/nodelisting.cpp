#include "nmos/nodelisting.h"

#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nodeentries.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QPointer>
#include <QUrl>

namespace {

const QLatin1String listPaths[]
    = {QLatin1String("/senders/"), QLatin1String("/flows/"), QLatin1String("/receivers/")};

// An answer other than 2xx is logged and reads as an empty list, as a body that is no JSON
// array does (without a log).
QJsonArray jsonArray(const NmosReply::Result &reply)
{
    if (reply.httpStatus / 100 != 2) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << reply.errorText;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    return document.array();
}

} // namespace

NodeListing::NodeListing(QNetworkAccessManager *manager, const Node &node, QObject *parent)
    : QObject(parent), target(node)
{
    static const int resultType = qRegisterMetaType<NodeListing::Result>();
    Q_UNUSED(resultType)

    for (int list = 0; list < ListCount; ++list) {
        const QUrl url = QUrl::fromUserInput(
            NmosClient::normalizeUrl(NmosApi::nodeUrl(target.address, listPaths[list])));
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::listLimit, this);
        connect(reply, &NmosReply::finished, this, [this, list](const NmosReply::Result &result) {
            onListed(static_cast<List>(list), result);
        });
    }
}

void NodeListing::onListed(List list, const NmosReply::Result &reply)
{
    lists[list] = jsonArray(reply);
    if (--pending > 0)
        return;

    Result result;
    result.hasSenders = !lists[Senders].isEmpty();
    result.hasReceivers = !lists[Receivers].isEmpty();
    if (result.hasSenders)
        result.senders = NodeEntries::videoSenders(lists[Flows], lists[Senders], target.address,
                                                   target.name, target.shownAddress);
    if (result.hasReceivers)
        result.receivers = NodeEntries::videoReceivers(lists[Receivers], target.address,
                                                       target.name, target.shownAddress);
    for (QJsonArray &array : lists)
        array = {};

    QPointer<NodeListing> self(this);
    emit finished(result);
    if (self)
        delete this;
}
