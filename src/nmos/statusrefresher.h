#pragma once

#include "nmos/endpointstatus.h"
#include "nmos/noderefresh.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>

class KnownNodes;
class RegistryState;

// Keeps the status lines and lights of the two endpoint rows current: it refreshes a row's
// node when asked (after a patch, a probe or a change the node announces) and the rows'
// nodes every period (those not read in its last half), so that a change made by another controller
// shows and a node that stops answering turns its light off. Refreshes are asynchronous, at most
// one per node at a time; one asked for meanwhile runs once that ends. A result for a row whose
// endpoint has changed since the refresh began is dropped. A node that a patch workflow holds is
// not read until the workflow releases it. A node the registry in use lists is read from the
// registry's resources at once, which its grains keep current.
class StatusRefresher : public QObject
{
    Q_OBJECT

public:
    enum Row { Transmitter = 0, Receiver = 1 };

    static constexpr int defaultPeriodMs = 10000;

    // The known nodes name senders and their nodes; they must outlive the refresher.
    explicit StatusRefresher(const KnownNodes *knownNodes, QObject *parent = nullptr);
    ~StatusRefresher() override;

    // What the row's box now names: a node address and the chosen entry's endpoint id (empty
    // for a typed address); an empty address leaves the row out of every refresh.
    void setEndpoint(Row row, const QString &nodeAddress, const QString &endpointId);
    void refresh(Row row);
    void refreshAll();
    // Refreshes the rows that show this node, e.g. when its announced versions change.
    void refreshNode(const QString &nodeAddress);

    // A patch workflow on the node is in flight: until as many releases, its refreshes wait
    // and one in flight is abandoned, as either would read the node half-patched. The asks
    // made meanwhile run as one refresh at the last release.
    void holdNode(const QString &nodeAddress);
    void releaseNode(const QString &nodeAddress);

    // The registry in use, or none: a node it lists is refreshed from its resources, never
    // from the node's own Node API.
    void setRegistry(std::shared_ptr<const RegistryState> state);

    void setPeriod(int ms);
    int period() const { return periodTimer.interval(); }

signals:
    void statusChanged(StatusRefresher::Row row, const EndpointStatus &status);

private:
    struct Endpoint
    {
        QString address;
        QString id;
        quint64 generation = 0;
        // Since the last refresh that read the row began.
        QElapsedTimer lastRead;
    };
    struct Running
    {
        NodeRefresh *refresh = nullptr;
        quint64 generations[2] = {0, 0};
        bool again = false;
    };
    struct Hold
    {
        int count = 0;
        bool asked = false;
    };

    // Every period: the rows not read in the last half of it.
    void refreshDue();
    void onFinished(NodeRefresh *refresh);
    // Ends the node's refresh when no row shows the node any more.
    void dropUnshown(const QString &nodeAddress);
    bool shows(Row row, const QString &nodeAddress) const;

    const KnownNodes *knownNodes;
    // Made at the first refresh: the first manager of a process loads the network bearer
    // plugins, which the window's start-up need not wait for.
    std::unique_ptr<QNetworkAccessManager> manager;
    Endpoint endpoints[2];
    QHash<QString, Running> running;
    QHash<QString, Hold> holds;
    HeldSenders held;
    std::shared_ptr<const RegistryState> registry;
    QTimer periodTimer;
};

Q_DECLARE_METATYPE(StatusRefresher::Row)
