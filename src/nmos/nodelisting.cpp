#include "nmos/nodelisting.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nodeentries.h"
#include "nmos/resourcelist.h"

#include <QPointer>
#include <QUrl>

namespace {

const QLatin1String listPaths[]
    = {QLatin1String("/senders/"), QLatin1String("/flows/"), QLatin1String("/receivers/")};

// An answer other than 2xx is logged and reads as an empty list, as a body that is no JSON
// array does (without a log). A status of 400 or more is told with the node's error response
// unless the answer was cut short.
QJsonArray jsonArray(const NmosReply::Result &reply)
{
    if (reply.httpStatus / 100 != 2) {
        const bool cutShort = reply.error == QNetworkReply::TimeoutError
            || reply.errorText == NmosReply::tooLargeText(NmosReply::listLimit);
        const QString error = reply.httpStatus >= 400 && !cutShort
            ? httpFailureText(reply.httpStatus, reply.body)
            : reply.errorText;
        qCWarning(lcNmos).noquote() << "Unable to connect:" << error;
        return {};
    }
    return jsonArrayOf(reply.body);
}

// A resource without an IS-04 id could smuggle path characters into a later URL; it is left
// out as if the node had not listed it.
QJsonArray withIds(const QJsonArray &list, const QString &url)
{
    const ResourceList listed = resourcesWithIds(list);
    if (listed.skipped > 0)
        qCWarning(lcNmos) << "Skipped" << listed.skipped << "resources of" << url
                          << "with an invalid id, the first:" << listed.firstSkipped.left(64);
    return listed.resources;
}

} // namespace

NodeListing::NodeListing(QNetworkAccessManager *manager, const Node &node, QObject *parent)
    : QObject(parent), target(node)
{
    static const int resultType = qRegisterMetaType<NodeListing::Result>();
    Q_UNUSED(resultType)

    for (int list = 0; list < ListCount; ++list) {
        const QUrl url = QUrl::fromUserInput(NmosClient::normalizeUrl(listUrl(List(list))));
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::listLimit, this);
        connect(reply, &NmosReply::finished, this, [this, list](const NmosReply::Result &result) {
            onListed(static_cast<List>(list), result);
        });
    }
}

QString NodeListing::listUrl(List list) const
{
    return NmosApi::nodeUrl(target.address, listPaths[list]);
}

void NodeListing::onListed(List list, const NmosReply::Result &reply)
{
    lists[list] = jsonArray(reply);
    if (--pending > 0)
        return;

    // Whether the node has senders or receivers counts every resource listed.
    Result result;
    result.hasSenders = !lists[Senders].isEmpty();
    result.hasReceivers = !lists[Receivers].isEmpty();
    if (result.hasSenders)
        result.senders = NodeEntries::videoSenders(
            withIds(lists[Flows], listUrl(Flows)), withIds(lists[Senders], listUrl(Senders)),
            target.address, target.name, target.shownAddress);
    if (result.hasReceivers)
        result.receivers
            = NodeEntries::videoReceivers(withIds(lists[Receivers], listUrl(Receivers)),
                                          target.address, target.name, target.shownAddress);
    for (QJsonArray &array : lists)
        array = {};

    QPointer<NodeListing> self(this);
    emit finished(result);
    if (self)
        delete this;
}
