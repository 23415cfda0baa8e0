#include "nmos/nodelisting.h"

#include "nmos/httpfailure.h"
#include "nmos/nmosapi.h"
#include "nmos/nmoslogging.h"
#include "nmos/nodeentries.h"
#include "nmos/resourcelist.h"

#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

const QLatin1String sendersPath("/senders/");
const QLatin1String flowsPath("/flows/");
const QLatin1String receiversPath("/receivers/");
const QLatin1String listPaths[] = {sendersPath, flowsPath, receiversPath};

// An answer other than 2xx is logged and reads as an empty list, as a body that is no JSON
// array does (without a log). A status of 400 or more is told with the node's error response
// unless the answer was cut short.
QByteArray listBody(const NmosReply::Result &reply)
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
    return reply.body;
}

// A resource without an IS-04 id could smuggle path characters into a later URL; it is left
// out as if the node had not listed it.
QJsonArray withIds(const QJsonArray &list, const QUrl &url)
{
    const ResourceList listed = resourcesWithIds(list);
    if (listed.skipped > 0)
        qCWarning(lcNmos) << "Skipped" << listed.skipped << "resources of" << url.toString()
                          << "with an invalid id, the first:" << listed.firstSkipped.left(64);
    return listed.resources;
}

// The entries of the node's three answers. Touches nothing but its arguments, so it may run
// on any thread.
NodeListing::Result entriesOf(const NodeListing::Node &node, const QByteArray &sendersBody,
                              const QByteArray &flowsBody, const QByteArray &receiversBody)
{
    const auto urlOf = [&node](QLatin1String path) { return NmosApi::nodeUrl(node.address, path); };
    const QJsonArray senders = jsonArrayOf(sendersBody);
    const QJsonArray receivers = jsonArrayOf(receiversBody);
    // Whether the node has senders or receivers counts every resource listed.
    NodeListing::Result result;
    result.hasSenders = !senders.isEmpty();
    result.hasReceivers = !receivers.isEmpty();
    if (result.hasSenders)
        result.senders = NodeEntries::videoSenders(
            withIds(jsonArrayOf(flowsBody), urlOf(flowsPath)), withIds(senders, urlOf(sendersPath)),
            node.address, node.name, node.shownAddress);
    if (result.hasReceivers)
        result.receivers = NodeEntries::videoReceivers(withIds(receivers, urlOf(receiversPath)),
                                                       node.address, node.name, node.shownAddress);
    return result;
}

} // namespace

NodeListing::NodeListing(QNetworkAccessManager *manager, const Node &node, QObject *parent)
    : QObject(parent), target(node)
{
    static const int resultType = qRegisterMetaType<NodeListing::Result>();
    Q_UNUSED(resultType)

    // The address is read once: the lists' URLs differ in their last path segment only.
    const QUrl senders = listUrl(Senders);
    const QString base = senders.path().chopped(sendersPath.size());
    for (int list = 0; list < ListCount; ++list) {
        QUrl url = senders;
        url.setPath(base + listPaths[list]);
        NmosReply *reply = NmosReply::get(manager, url, NmosReply::listLimit, this);
        connect(reply, &NmosReply::finished, this, [this, list](const NmosReply::Result &result) {
            onListed(static_cast<List>(list), result);
        });
    }
}

QUrl NodeListing::listUrl(List list) const
{
    return NmosApi::nodeUrl(target.address, listPaths[list]);
}

NodeListing::~NodeListing()
{
    delete worker;
}

void NodeListing::onListed(List list, const NmosReply::Result &reply)
{
    bodies[list] = listBody(reply);
    if (--pending > 0)
        return;

    qint64 size = 0;
    for (const QByteArray &body : bodies)
        size += body.size();
    const auto entries
        = [node = target, senders = bodies[Senders], flows = bodies[Flows],
           receivers = bodies[Receivers]] { return entriesOf(node, senders, flows, receivers); };
    for (QByteArray &body : bodies)
        body = {};
    if (size <= readInPlaceBytes) {
        finish(entries());
        return;
    }
    // Not a child: the listing deletes itself inside the watcher's signal.
    worker = new QFutureWatcher<Result>;
    connect(worker, &QFutureWatcherBase::finished, this, [this] {
        QFutureWatcher<Result> *done = std::exchange(worker, nullptr);
        done->deleteLater();
        finish(done->result());
    });
    worker->setFuture(QtConcurrent::run(entries));
}

void NodeListing::finish(const Result &result)
{
    QPointer<NodeListing> self(this);
    emit finished(result);
    if (self)
        delete this;
}
