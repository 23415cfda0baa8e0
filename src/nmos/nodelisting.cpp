#include "nmos/nodelisting.h"

#include "nmos/devicecontrols.h"
#include "nmos/httpfailure.h"
#include "nmos/nmosapi.h"
#include "nmos/nmosfields.h"
#include "nmos/nmoslogging.h"
#include "nmos/nodeentries.h"
#include "nmos/resourcelist.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

const QLatin1String sendersPath("/senders/");
const QLatin1String flowsPath("/flows/");
const QLatin1String receiversPath("/receivers/");
const QLatin1String devicesPath("/devices/");
const QLatin1String listPaths[] = {sendersPath, flowsPath, receiversPath, devicesPath};

QUrl listUrl(const NodeListing::Node &node, QLatin1String path)
{
    return NmosApi::nodeUrl(node.address, node.version, path);
}

// An answer other than 2xx is logged and reads as an empty list, as a body that is no JSON
// array does (without a log).
// The answer's body; empty with the failure's text in *failure when the list was not read.
QByteArray listBody(const NmosReply::Result &reply, QString *failure)
{
    if (reply.httpStatus / 100 != 2) {
        *failure = replyFailureText(reply);
        qCWarning(lcNmos).noquote() << "Unable to connect:" << *failure;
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

QHash<QString, ConnectionControl> controlsOf(const QJsonArray &devices)
{
    QHash<QString, ConnectionControl> controls;
    for (const QJsonValue &device : devices) {
        const QJsonObject object = device.toObject();
        controls.insert(NmosField::text(object, NmosField::id),
                        connectionControlOf(object.value(NmosField::controls).toArray()));
    }
    return controls;
}

// The entries of the node's four answers. Touches nothing but its arguments, so it may run
// on any thread.
NodeListing::Result entriesOf(const NodeListing::Node &node, const QByteArray &sendersBody,
                              const QByteArray &flowsBody, const QByteArray &receiversBody,
                              const QByteArray &devicesBody)
{
    const auto urlOf = [&node](QLatin1String path) { return listUrl(node, path); };
    const QJsonArray senders = jsonArrayOf(sendersBody);
    const QJsonArray receivers = jsonArrayOf(receiversBody);
    // Whether the node has senders or receivers counts every resource listed.
    NodeListing::Result result;
    result.hasSenders = !senders.isEmpty();
    result.hasReceivers = !receivers.isEmpty();
    if (!result.hasSenders && !result.hasReceivers)
        return result;
    const QHash<QString, ConnectionControl> controls
        = controlsOf(withIds(jsonArrayOf(devicesBody), urlOf(devicesPath)));
    if (result.hasSenders) {
        const QJsonArray checked = withIds(senders, urlOf(sendersPath));
        result.senders
            = NodeEntries::videoSenders(withIds(jsonArrayOf(flowsBody), urlOf(flowsPath)), checked,
                                        node.address, node.name, node.shownAddress, controls);
    }
    if (result.hasReceivers) {
        const QJsonArray checked = withIds(receivers, urlOf(receiversPath));
        result.receivers = NodeEntries::videoReceivers(checked, node.address, node.name,
                                                       node.shownAddress, controls);
    }
    return result;
}

} // namespace

NodeListing::NodeListing(QNetworkAccessManager *manager, const Node &node, QObject *parent)
    : QObject(parent), target(node)
{
    static const int resultType = qRegisterMetaType<NodeListing::Result>();
    Q_UNUSED(resultType)

    if (!target.version.isEmpty()) {
        listAll(manager);
        return;
    }
    const QUrl url = NmosApi::nodeVersionsUrl(target.address);
    NmosReply *reply = NmosReply::get(manager, url, NmosReply::documentLimit, this);
    connect(reply, &NmosReply::finished, this, [this, manager](const NmosReply::Result &result) {
        onVersions(result);
        if (!target.version.isEmpty())
            listAll(manager);
    });
}

void NodeListing::onVersions(const NmosReply::Result &reply)
{
    // A node that does not answer lists nothing; one that answers without a readable listing
    // is spoken to in the highest version, as one that lists none spoken here is not at all.
    if (reply.httpStatus == 0) {
        qCWarning(lcNmos).noquote() << "Unable to connect:" << reply.errorText;
        failure = reply.errorText;
        QMetaObject::invokeMethod(
            this, [this] { finish({}); }, Qt::QueuedConnection);
        return;
    }
    target.version = NodeApiVersion::ofListing(reply.httpStatus, reply.body);
    if (target.version.isEmpty()) {
        qCWarning(lcNmos).noquote() << "Not usable:" << target.address << "offers no Node API of"
                                    << NodeApiVersion::spoken().join(QLatin1Char(','));
        failure = QStringLiteral("offers no Node API of %1")
                      .arg(NodeApiVersion::spoken().join(QLatin1Char(',')));
        QMetaObject::invokeMethod(
            this, [this] { finish({}); }, Qt::QueuedConnection);
    }
}

void NodeListing::listAll(QNetworkAccessManager *manager)
{
    NodeApiVersion::learn(target.address, target.version);
    // The address is read once: the lists' URLs differ in their last path segment only.
    const QUrl senders = listUrl(target, sendersPath);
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

NodeListing::~NodeListing()
{
    delete worker;
}

void NodeListing::onListed(List list, const NmosReply::Result &reply)
{
    QString failed;
    bodies[list] = listBody(reply, &failed);
    if (failure.isEmpty() && (list == Senders || list == Receivers))
        failure = failed;
    if (--pending > 0)
        return;

    qint64 size = 0;
    for (const QByteArray &body : bodies)
        size += body.size();
    const auto entries = [node = target, senders = bodies[Senders], flows = bodies[Flows],
                          receivers = bodies[Receivers], devices = bodies[Devices]] {
        return entriesOf(node, senders, flows, receivers, devices);
    };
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

void NodeListing::finish(Result result)
{
    result.failure = failure;
    QPointer<NodeListing> self(this);
    emit finished(result);
    if (self)
        delete this;
}
