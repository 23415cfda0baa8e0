#pragma once

#include "app/nodereadpacer.h"
#include "app/nodeversionwatch.h"
#include "nmos/statusrefresher.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class ElidedLabel;
class KnownNodes;
class LightIndicator;
class NMOSMdnsBrowser;
class QComboBox;
class RegistryState;

// The live state of the window's two endpoint rows: each row's status line and light follow
// the background refreshes of the endpoint its box names. A box's endpoint takes part once a
// probe of its text has ended (so half-typed addresses are never read), and leaves when the
// text changes. The window calls it after each probe and around each patch workflow;
// discovered nodes' announcements and the refresh period do the rest.
class LiveStatus : public QObject
{
    Q_OBJECT

public:
    struct Row
    {
        QComboBox *combo = nullptr;
        LightIndicator *light = nullptr;
        ElidedLabel *status = nullptr;
    };
    // Reads what a box names as the workflows read it.
    using Reader = std::function<QString(QComboBox *)>;

    // knownNodes: the lists the boxes' entries come from.
    LiveStatus(const Row &transmitter, const Row &receiver, const KnownNodes *knownNodes,
               Reader nodeAddress, Reader endpointId, QObject *parent = nullptr);

    // A discovered node's bumped versions refresh the rows that show it at once.
    void followDiscovery(NMOSMdnsBrowser *browser);
    // Tells of discovered nodes' bumped versions.
    const NodeVersionWatch *versionWatch() const { return &versions; }

    // The probe of the box's current text ended; a node that answered is refreshed at once,
    // and a failed request (failure: its error text) shows on the row's line at once.
    void probeEnded(StatusRefresher::Row row, bool answered, const QString &failure = {});
    // While one lives, a connect or disconnect workflow patches the nodes the rows name: no
    // refresh reads them, as it would show them half-patched. At its end, however it ends,
    // each row's node is refreshed once, the asks made meanwhile included.
    class Patching
    {
    public:
        Patching(LiveStatus *status, std::initializer_list<StatusRefresher::Row> rows);
        ~Patching();
        Patching(const Patching &) = delete;
        Patching &operator=(const Patching &) = delete;

    private:
        LiveStatus *status;
        QStringList nodes;
    };
    // The entry the row's box showed has left its list: the row follows nothing and says why.
    void entryLeft(StatusRefresher::Row row, const QString &why);
signals:
    // A refresh of the row's node found it answering or not.
    void nodeAnswering(const QString &nodeAddress, bool answering);

public:
    // Something other than the node said its senders or receivers changed: the rows that
    // show it are refreshed at once, then at most once a second however often it is said.
    void nodeChanged(const QString &nodeAddress);
    // The registry in use, or none, whose resources tell the rows of the nodes it lists.
    void setRegistry(std::shared_ptr<const RegistryState> state);

private:
    struct Endpoint
    {
        QString text; // the box text it was taken from
        QString address;
        QString id;
    };

    void workflowEnded(const QStringList &heldNodes);
    // The box text changed: what the row showed was about another endpoint.
    void boxEdited(StatusRefresher::Row row);
    // Tells the refresher what the box names now, when that changed.
    void takeEndpoint(StatusRefresher::Row row);
    void show(StatusRefresher::Row row, const EndpointStatus &status);

    Row rows[2];
    Endpoint taken[2];
    Reader nodeAddress;
    Reader endpointId;
    NodeVersionWatch versions;
    NodeReadPacer pacer;
    StatusRefresher *refresher;
};
