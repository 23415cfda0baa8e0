#pragma once

#include "nmos/devicecontrols.h"
#include "nmos/queryresource.h"

#include <QHash>
#include <QJsonObject>
#include <QMetaType>
#include <QMultiHash>
#include <QSet>
#include <QString>
#include <QVector>

// The plant as compact records: what the plant view lists and patches, the same whether a
// registry or the nodes' own Node APIs told it.

struct PlantNode
{
    QString id;
    QString label; // its label, else hostname, else id
    QString address; // the node address its Node API answers at; empty when none is listed
    // Why the node's Node API did not answer its last read; empty while it answers.
    QString problem = {};
};

struct PlantDevice
{
    QString id;
    QString label;
    QString nodeId;
    ConnectionControl control;
};

struct PlantFlow
{
    QString id;
    QString format;
    // The flow's attributes, which receiver capabilities are held against (media_type,
    // frame_width, grain_rate, sample_rate, ...).
    QJsonObject attributes;
};

struct PlantSender
{
    QString id;
    QString label; // as read: listedLabel() says what it is listed by
    QString deviceId;
    QString flowId;
    QString manifestHref;
    bool active = false;
};

struct PlantReceiver
{
    QString id;
    QString label; // as read: listedLabel() says what it is listed by
    QString deviceId;
    QString format;
    QString senderId; // subscription.sender_id; empty for null
    bool active = false;
    QJsonObject caps;
};

// The resources the records were made of, as each kind is read from a registry or a node.
PlantNode plantNodeOf(const QJsonObject &node, const QString &address);
PlantDevice plantDeviceOf(const QJsonObject &device);
PlantFlow plantFlowOf(const QJsonObject &flow);
PlantSender plantSenderOf(const QJsonObject &sender);
PlantReceiver plantReceiverOf(const QJsonObject &receiver);

// Records put and ids removed; the kinds in replaced lose every record not put by the delta.
struct PlantDelta
{
    QVector<PlantNode> nodes;
    QVector<PlantDevice> devices;
    QVector<PlantFlow> flows;
    QVector<PlantSender> senders;
    QVector<PlantReceiver> receivers;
    QVector<QPair<QueryResourceType, QString>> removed;
    QSet<QueryResourceType> replaced;

    bool isEmpty() const
    {
        return nodes.isEmpty() && devices.isEmpty() && flows.isEmpty() && senders.isEmpty()
            && receivers.isEmpty() && removed.isEmpty() && replaced.isEmpty();
    }
};

// The ids whose records came, changed or went.
struct PlantChange
{
    QSet<QString> nodes;
    QSet<QString> devices;
    QSet<QString> flows;
    QSet<QString> senders;
    QSet<QString> receivers;
    // Any record may have: the plant was replaced as a whole. A plant's every id in sets
    // took a tenth of a second to make and as long to free.
    bool whole = false;

    bool isEmpty() const
    {
        return !whole && nodes.isEmpty() && devices.isEmpty() && flows.isEmpty()
            && senders.isEmpty() && receivers.isEmpty();
    }
    void unite(const PlantChange &other);
};

// The records by id, with the indexes the views look up through.
class PlantSnapshot
{
public:
    PlantChange apply(const PlantDelta &delta);
    // Every record of this node and its devices' endpoints, for a node read as a whole.
    PlantDelta removalOfNode(const QString &nodeId) const;
    // Every id held, as the change that brought them.
    PlantChange everything() const;
    bool isEmpty() const;

    const QHash<QString, PlantNode> &nodes() const { return nodeRecords; }
    const QHash<QString, PlantDevice> &devices() const { return deviceRecords; }
    const QHash<QString, PlantFlow> &flows() const { return flowRecords; }
    const QHash<QString, PlantSender> &senders() const { return senderRecords; }
    const QHash<QString, PlantReceiver> &receivers() const { return receiverRecords; }

    // Ids by the record they belong to; empty sets when none.
    QSet<QString> devicesOfNode(const QString &nodeId) const { return idsIn(byNode, nodeId); }
    QSet<QString> sendersOfDevice(const QString &id) const { return idsIn(sendersByDevice, id); }
    QSet<QString> receiversOfDevice(const QString &id) const
    {
        return idsIn(receiversByDevice, id);
    }
    QSet<QString> sendersOfFlow(const QString &id) const { return idsIn(sendersByFlow, id); }
    // The receivers whose active subscription names the sender.
    QSet<QString> receiversTaking(const QString &senderId) const { return takers.value(senderId); }

    // Null when not known.
    const PlantNode *nodeOfDevice(const QString &deviceId) const;

    // What an endpoint is listed by: the endpoint rules' label among its device's endpoints
    // of its kind, so that two of one label are told apart.
    QString listedLabel(const PlantSender &sender) const;
    QString listedLabel(const PlantReceiver &receiver) const;
    // The other endpoints of its device listed by the same label as it, whose rows change
    // with it; empty when none.
    QSet<QString> sameLabelled(const PlantSender &sender) const;
    QSet<QString> sameLabelled(const PlantReceiver &receiver) const;

private:
    template <typename Record>
    void putAll(QHash<QString, Record> &records, const QVector<Record> &put, QueryResourceType type,
                const QSet<QueryResourceType> &replaced, QSet<QString> *changed);
    void remove(QueryResourceType type, const QString &id, QSet<QString> *changed);
    void index(const PlantDevice &device, bool in);
    void index(const PlantSender &sender, bool in);
    void index(const PlantReceiver &receiver, bool in);
    void index(const PlantNode &, bool) { }
    void index(const PlantFlow &, bool) { }

    QHash<QString, PlantNode> nodeRecords;
    QHash<QString, PlantDevice> deviceRecords;
    QHash<QString, PlantFlow> flowRecords;
    QHash<QString, PlantSender> senderRecords;
    QHash<QString, PlantReceiver> receiverRecords;
    // One entry per member rather than a set per key: a set of a flow's one sender, or of a
    // device's three receivers, cost a few hundred bytes.
    using Members = QMultiHash<QString, QString>;
    static QSet<QString> idsIn(const Members &index, const QString &key);

    Members byNode;
    Members sendersByDevice;
    Members receiversByDevice;
    Members sendersByFlow;
    QHash<QString, QSet<QString>> takers;
    // The endpoints listed by the same label as another of their device's. For nearly all
    // there is none, and their label is had without a look at the others; kept once a delta
    // is applied for the devices it touched.
    QSet<QString> sendersSharingLabels;
    QSet<QString> receiversSharingLabels;
    QSet<QString> sendersRelabelled; // devices, while a delta is applied
    QSet<QString> receiversRelabelled;
};

Q_DECLARE_METATYPE(PlantDelta)
Q_DECLARE_METATYPE(PlantSnapshot)
Q_DECLARE_METATYPE(PlantChange)
