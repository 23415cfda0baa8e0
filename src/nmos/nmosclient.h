#pragma once

#include "nmos/bulkanswer.h"
#include "nmos/endpointrecords.h"
#include "nmos/nmosreply.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QLatin1String>
#include <QList>
#include <QMetaType>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class NodeFallbacks;
class QNetworkAccessManager;
class RegistryState;

// The application's HTTP client for the NMOS Node API (IS-04 v1.3) and Connection API
// (IS-05 v1.1 and v1.0). Every exchange blocks its caller in a local event loop while the GUI stays
// live; at most four exchanges may be nested inside each other's loops. The exchanges are
// NmosReply ones; new code uses NmosReply itself and needs no nested event loop.
class NmosClient : public QObject
{
    Q_OBJECT

public:
    enum FormatKind { Video = 0, Audio = 1, Data = 2 };

    // A sender chosen for patching or for showing its SDP, with the audio and data senders
    // of the same device.
    struct SenderInfo
    {
        QString id;
        QString label;
        QString manifestHref;
        QString address;
        QString audioSenderId;
        QString dataSenderId;
        // Where the sender's device is controlled: the base URL of its Connection API (v1.1 or
        // v1.0) as its controls name it; empty: the node address's v1.1 API.
        QString connectionApi = {};
        // Why the device cannot be patched (it names controls, none usable); empty when it can.
        QString connectionProblem = {};
    };

    struct ReceiverInfo
    {
        QString id;
        QString label;
        QString address;
        QString audioReceiverId;
        QString dataReceiverId;
        QString connectionApi = {};
        QString connectionProblem = {};
    };

    // A node that accepts a connection and never answers must not hold the application.
    static constexpr int transferTimeoutMs = 5000;
    // A node address with fallbacks that takes no connection within this is left for them: a
    // node on the local network accepts within milliseconds.
    static constexpr int connectTimeoutMs = 2000;
    static constexpr int maxRequestDepth = 4;

    // While one lives, each list is asked of the node once and its answer, or its failure,
    // reused: one operator command looks the same lists up several times and acts on one view
    // of the node. Scopes may nest; the last one to end forgets the answers, and reports the
    // nodes that answered at a fallback address (see setFallbacks()).
    class ListCache
    {
    public:
        explicit ListCache(NmosClient &client);
        ~ListCache();
        ListCache(const ListCache &) = delete;
        ListCache &operator=(const ListCache &) = delete;

    private:
        NmosClient &client;
    };

    explicit NmosClient(QObject *parent = nullptr);

    // The registry in use, or none: the look-ups below answer from it for every node it
    // lists, and never read that node's Node API.
    void setRegistry(std::shared_ptr<const RegistryState> state);
    // The nodes' fallback addresses, or none. A request that its node's address does not take
    // (see FallbackRoute::unreachable) is sent to each fallback once, in order, and the first
    // that answers takes the node's requests for the rest of the cache scope; it is reported
    // to fallbacks when the scope ends (at once outside one). URLs from the node's documents
    // (controls, manifests) follow only when they name the node address's host. When every
    // address fails, the failure is the node address's, followed by the fallbacks tried.
    void setFallbacks(NodeFallbacks *fallbacks) { nodeFallbacks = fallbacks; }

    static QByteArray blockingGet(QNetworkAccessManager *manager, const QUrl &url,
                                  int *httpStatus = nullptr, QString *errorText = nullptr,
                                  qint64 sizeLimit = NmosReply::documentLimit);
    static bool blockingPatch(QNetworkAccessManager *manager, const QUrl &url,
                              const QJsonObject &body, int *httpStatus = nullptr,
                              QString *errorText = nullptr);
    // Blocking exchanges in progress, over all clients.
    static int currentRequestDepth();

    // An empty array on failure, which errorText then names; a list that is empty is no failure.
    QJsonArray getJsonArray(const QUrl &url, QString *errorText = nullptr);
    // The probes of a box's node: a node whose version is not known yet is asked for its
    // "/x-nmos/node/" first, then its senders (receivers) are asked for in that version. For a
    // node the registry lists, whether the registry lists senders (receivers) of it.
    // errorText: why a request failed, when one did.
    bool hasSenders(const QString &host, QString *errorText = nullptr);
    bool hasReceivers(const QString &host, QString *errorText = nullptr);

    // The look-ups write errorText only when a request failed (network, HTTP status, not
    // JSON), not when the node simply has no match. They speak the Node API version learnt for
    // the node, asking it first when none has been; the endpoint found gets its device's
    // Connection API.
    bool findSender(const QString &address, int kind, SenderInfo &out, const QString &preferredId,
                    QString *errorText = nullptr);
    bool findReceiver(const QString &address, int kind, ReceiverInfo &out,
                      const QString &preferredId, QString *errorText = nullptr);
    bool findSenderSiblings(SenderInfo &info, QString *errorText = nullptr);
    bool findReceiverSiblings(ReceiverInfo &info, QString *errorText = nullptr);
    // Within a cache scope: asks the node at once for every list that finding a sender and
    // its siblings there reads (or a receiver and its siblings), so that those look-ups wait
    // for answers already on their way instead of asking one after another.
    void prefetchSenderLists(const QString &address);
    void prefetchReceiverLists(const QString &address);

    // Reads the sender's manifest; only an http or https URL is fetched.
    bool fetchSenderSdp(const SenderInfo &sender, QString &sdp);
    // Within a cache scope: starts reading the sender's manifest, for a patch to come.
    void prefetchSenderSdp(const SenderInfo &sender);
    // Stages master_enable true with an immediate activation.
    bool activateSender(const SenderInfo &sender, QString *errorText);
    // The staged parameters that patch the sender to a receiver: its id, its SDP and an
    // immediate activation. A sender whose SDP cannot be read is activated first.
    bool receiverPatchBody(const SenderInfo &sender, QJsonObject &body, QString *errorText);
    // receiverPatchBody, then stageReceiver.
    bool patchReceiver(const SenderInfo &sender, const ReceiverInfo &receiver, QString *errorText);
    // Stages "sender_id" null, master_enable false and no transport file, activated at once.
    bool disableReceiver(const ReceiverInfo &receiver, QString *errorText);
    // PATCHes the receiver's staged parameters. Failure texts are "host:port: cause" (a
    // completed exchange with a status other than 2xx: "HTTP status <code>").
    bool stageReceiver(const ReceiverInfo &receiver, const QJsonObject &body, QString *errorText);
    // The transport file the receiver runs (its /active); false when that cannot be read or
    // holds null data. With stagedDiffers, also reads /staged and tells whether it holds
    // another sender, master_enable or transport file.
    bool fetchReceiverActiveSdp(const ReceiverInfo &receiver, QString &sdp,
                                bool *stagedDiffers = nullptr);

    // Within a cache scope: starts reading the base of the receiver's Connection API.
    void prefetchConnectionApi(const ReceiverInfo &receiver);
    // Whether the base of the receiver's Connection API lists "bulk/".
    bool offersBulk(const ReceiverInfo &receiver);
    // Stages these receivers of the device of receiver in one POST /bulk/receivers. True when
    // the request went through: failures then holds the text of each receiver that refused
    // its params, by id. False with errorText when it failed as a whole, and with unsupported
    // set when the API has no bulk interface after all (404, 405, 501).
    bool bulkStageReceivers(const ReceiverInfo &receiver, const QList<BulkAnswer::Entry> &entries,
                            QHash<QString, QString> *failures, QString *errorText,
                            bool *unsupported);

private:
    // A Node API list without the resources whose id is not an IS-04 id (logged once per
    // answer). Within a cache scope, where it is read again, also the positions of each id's
    // resources in it, the first found first.
    struct CheckedList
    {
        QJsonArray resources;
        bool indexed = false;
        QMultiHash<QString, int> positionsById;
    };
    CheckedList resourceList(const QString &address, QLatin1String list,
                             QString *errorText = nullptr);
    static std::vector<int> positionsOf(const CheckedList &list, const QSet<QString> &ids);
    // The registry's node at this address; empty when no registry lists one.
    QString registryNodeAt(const QString &address) const;
    bool findRegistrySender(const QString &nodeId, int kind, SenderInfo &out,
                            const QString &preferredId) const;
    bool findRegistryReceiver(const QString &nodeId, int kind, ReceiverInfo &out,
                              const QString &preferredId) const;
    void findRegistrySiblings(const QString &nodeId, SenderInfo &info) const;
    void findRegistrySiblings(const QString &nodeId, ReceiverInfo &info) const;
    bool registryHasEndpoints(const QString &address, bool senders) const;
    // Asks the node which Node API versions it serves and learns the one to speak; false when
    // it does not answer, or serves none spoken here.
    bool learnVersion(const QString &address, QString *errorText = nullptr);
    // A list's URL in the node's version; a node not learnt yet is asked first (once within a
    // cache scope).
    QUrl listUrl(const QString &address, QLatin1String list);
    // The Connection API of the device with this id, from the node's "/devices/" ("controls").
    template <typename Info> void takeControl(Info &info, const QString &deviceId);
    QJsonObject receiverDocument(const ReceiverInfo &receiver, QLatin1String resource);

    // One exchange with the node at this address (or with a URL from its documents), through
    // its fallbacks when the address does not take it; node empty: no fallbacks. answeredAt:
    // the URL whose answer this is.
    NmosReply::Result exchange(const QByteArray &verb, const QUrl &url, const QString &node,
                               qint64 sizeLimit, const QByteArray &json = {},
                               QUrl *answeredAt = nullptr);
    // The exchange that failed at target (url, or where the node answered before) tried at the
    // node's fallbacks. Within a depth guard.
    NmosReply::Result orFallbacks(const QByteArray &verb, const QUrl &url, const QUrl &target,
                                  const QString &node, qint64 sizeLimit, const QByteArray &json,
                                  NmosReply::Result failed, QUrl *answeredAt);
    NmosReply *send(const QByteArray &verb, const QUrl &url, const QByteArray &json,
                    qint64 sizeLimit, bool withFallbacks);
    QStringList fallbacksOf(const QString &node) const;
    // The URL at the address where the node answered in this scope, url where it has not.
    QUrl routed(const QUrl &url, const QString &node) const;
    void answeredAtFallback(const QString &node, const QString &fallback);
    // PATCH of a JSON body, as blockingPatch tells its outcome.
    bool patchAt(const QUrl &url, const QString &node, const QJsonObject &body, int *httpStatus,
                 QString *errorText, QUrl *answeredAt);
    QJsonArray listOf(const QUrl &url, const QString &node, QString *errorText);

    // Made at the first request: the first manager of a process loads the network bearer
    // plugins, which the window need not wait for.
    QNetworkAccessManager *networkManager();

    QNetworkAccessManager *manager = nullptr;
    std::shared_ptr<const RegistryState> registry;
    struct CachedList
    {
        QJsonArray array;
        QString errorText;
        bool checked = false; // resources below is filled in
        CheckedList resources;
    };
    static constexpr int longListSize = 10000;
    CachedList fetchJsonArray(const QUrl &url, const QString &node);
    // A list or manifest asked for ahead of its reading; the answer is kept once it has come.
    struct Prefetch
    {
        QPointer<NmosReply> reply;
        std::optional<NmosReply::Result> result;
    };
    void prefetch(const QUrl &url, const QString &node, qint64 sizeLimit);
    // A GET of the command, as blockingGet tells its answer: what was asked for ahead is
    // waited for, if need be, instead of asked again.
    QByteArray commandGet(const QUrl &url, const QString &node, qint64 sizeLimit, int *httpStatus,
                          QString *errorText, QUrl *answeredAt = nullptr);
    static CachedList readOnWorker(const QByteArray &body, const QUrl &url);
    static CheckedList checkedResources(const QJsonArray &array, const QUrl &url, bool indexed);
    QHash<QUrl, CachedList> cachedLists;
    // Within a cache scope only; what is still on its way when the scope ends is aborted.
    QHash<QUrl, Prefetch> prefetched;
    int listCacheScopes = 0;
    // Within a cache scope: the nodes asked for their versions.
    QSet<QString> versionsAsked;
    NodeFallbacks *nodeFallbacks = nullptr;
    // Within a cache scope: where each node answered instead of its address, in the order
    // found, and the fallbacks that did not take a request.
    QHash<QString, QString> answeringAt;
    QStringList movedOrder;
    QSet<QString> fallbacksUnreachable;
};
