/*
 * Builds the JSON documents of one node's resources once, in the constructor, and keeps them in
 * one vector per kind. build() makes the node and its devices, and calls addSender() and
 * addReceiver() for the endpoints; core() gives each resource its id and version. The stored
 * documents hold nothing that depends on the request: self() and withBase() add URLs, and fit
 * fields to the API version, on a copy. Later changes go through setSubscription() and touch(),
 * which draw from the same version counter as core().
 */
#include "nodemodel.h"

#include <QUuid>

#include <algorithm>

namespace {

// Namespace of the name-based ids of simulated resources.
const QUuid idNamespace(QStringLiteral("700d1ab2-89b5-49e4-a7a8-ba8555e56fcb"));

const QString transport = QStringLiteral("urn:x-nmos:transport:rtp.mcast");
// Senders and receivers bind to the node's interface by this name, so the bindings and the node's
// "interfaces" entry must use the same text.
const QString interfaceName = QStringLiteral("eth0");

// The text goes both into endpoint labels ("ANC 2") and, as the role, into group hints ("Group
// 2:ANC").
QString formatLabel(MediaProfile::Format format)
{
    switch (format) {
    case MediaProfile::Format::Audio:
        return QStringLiteral("Audio");
    case MediaProfile::Format::Data:
        return QStringLiteral("ANC");
    case MediaProfile::Format::Video:
        break;
    }
    return QStringLiteral("Video");
}

// Fixed text that has to be kept in step by hand with the MediaProfile values the flows are built
// from.
QString formatDescription(MediaProfile::Format format)
{
    switch (format) {
    case MediaProfile::Format::Audio:
        return QStringLiteral("48 kHz 24-bit stereo audio, SMPTE ST 2110-30");
    case MediaProfile::Format::Data:
        return QStringLiteral("AFD ancillary data, SMPTE ST 2110-40");
    case MediaProfile::Format::Video:
        break;
    }
    return QStringLiteral("1080p50 4:2:2 10-bit video, SMPTE ST 2110-20");
}

// Rates are fractions in IS-04; a whole rate leaves the denominator at 1, so 50 becomes 50/1.
QJsonObject rational(int numerator, int denominator = 1)
{
    return {{QStringLiteral("numerator"), numerator}, {QStringLiteral("denominator"), denominator}};
}

// Only the width varies between components, because 4:2:2 halves the chroma horizontally and
// leaves its height alone.
QJsonObject component(const QString &name, int width)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("width"), width},
            {QStringLiteral("height"), MediaProfile::frameHeight},
            {QStringLiteral("bit_depth"), MediaProfile::videoBitDepth}};
}

QJsonObject channel(const QString &label, const QString &symbol)
{
    return {{QStringLiteral("label"), label}, {QStringLiteral("symbol"), symbol}};
}

// A made-up address that differs per port: 5000 is 0x1388 and gives 02-00-00-00-13-88. The leading
// 02 marks a locally administered unicast address, so it lies outside the range of vendor-assigned
// ones. Both bytes are padded to two digits.
QString macAddress(quint16 port)
{
    return QStringLiteral("02-00-00-00-%1-%2")
        .arg(port >> 8, 2, 16, QLatin1Char('0'))
        .arg(port & 0xff, 2, 16, QLatin1Char('0'));
}

// Leaves scheme, host and port without a trailing slash, so that callers can append a path that
// starts with one.
QString baseText(const QUrl &base)
{
    return base.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                         | QUrl::StripTrailingSlash);
}

} // namespace

// The port argument is the one the rest of the class uses, since config.port may be 0 for "any".
// It must be the final port before the model is made: build() derives ids, the MAC address and the
// multicast groups from it, and none of them is computed again.
NodeModel::NodeModel(const NodeConfig &config, quint16 port, quint16 connectionPort)
    : config(config), port(port), connectionPort(connectionPort)
{
    build();
}

// Starts and ends with a slash: withBase() puts it straight after a base without one and appends
// "single/senders/" to it.
QString NodeModel::connectionApiPath() const
{
    return QStringLiteral("/x-nmos/connection/%1/").arg(config.connection.version);
}

// The two middle octets are the high and low byte of the port, so nodes on different ports get
// different addresses: 5000 gives 10.19.136.10.
QString NodeModel::mediaInterfaceIp() const
{
    return QStringLiteral("10.%1.%2.10").arg(port >> 8).arg(port & 0xff);
}

// BCP-002-01: "<group name>:<role in group>", scoped to the device.
QJsonObject NodeModel::groupHint(MediaProfile::Format format, int number) const
{
    // The result replaces the whole "tags" object of a sender or receiver, so the empty object
    // means a resource without tags.
    if (!config.groupHints)
        return {};
    return {{QStringLiteral("urn:x-nmos:tag:grouphint/v1.0"),
             QJsonArray {QStringLiteral("Group %1:%2").arg(number).arg(formatLabel(format))}}};
}

QString NodeModel::nextVersion()
{
    // Versions only ever grow, even when two changes fall into one clock tick.
    const qint64 now = TaiTime::now().totalNanoseconds();
    // Takes the clock when it has moved on, else the last version plus one nanosecond. If the last
    // version ended in 500 and the clock still reads 500, the new one ends in 501. As the whole
    // node shares lastVersion, no two of its resources get the same version.
    lastVersion = TaiTime::fromNanoseconds(std::max(now, lastVersion.totalNanoseconds() + 1));
    return lastVersion.toString();
}

// Makes the fields common to the node's resources. The id is a hash of the seed, for example
// "Sim:5000/video-sender/1", so the same label, port, kind and number give the same id again. The
// kind has to tell source, flow and sender apart, as they share a number and would otherwise share
// an id. Changing the seed's layout changes every id.
QJsonObject NodeModel::core(const QString &kind, int number, const QString &label,
                            const QString &description)
{
    const QString seed
        = QStringLiteral("%1:%2/%3/%4").arg(config.label).arg(port).arg(kind).arg(number);
    return {{QStringLiteral("id"),
             QUuid::createUuidV5(idNamespace, seed).toString(QUuid::WithoutBraces)},
            {QStringLiteral("version"), nextVersion()},
            {QStringLiteral("label"), label},
            {QStringLiteral("description"), description},
            {QStringLiteral("tags"), QJsonObject()}};
}

// Runs once, from the constructor. The node comes first because each device refers to its id. Its
// "href" and "api" are left out here, as they depend on the address a client uses; self() adds
// them.
void NodeModel::build()
{
    node = core(QStringLiteral("node"), 0, config.label, QStringLiteral("Simulated NMOS node"));
    node.insert(QStringLiteral("caps"), QJsonObject());
    node.insert(QStringLiteral("services"), QJsonArray());
    // Sources name this clock in their "clock_name", so "clk0" must stay the same in both places.
    node.insert(QStringLiteral("clocks"),
                QJsonArray {QJsonObject {
                    {QStringLiteral("name"), QStringLiteral("clk0")},
                    {QStringLiteral("ref_type"), QStringLiteral("ptp")},
                    {QStringLiteral("traceable"), false},
                    {QStringLiteral("version"), QStringLiteral("IEEE1588-2008")},
                    {QStringLiteral("gmid"), QLatin1String(MediaProfile::ptpGrandmaster)},
                    {QStringLiteral("locked"), true}}});
    node.insert(QStringLiteral("interfaces"),
                QJsonArray {QJsonObject {{QStringLiteral("chassis_id"), macAddress(port)},
                                         {QStringLiteral("port_id"), macAddress(port)},
                                         {QStringLiteral("name"), interfaceName}}});

    const int senderCounts[] = {config.endpoints.videoSenders, config.endpoints.audioSenders,
                                config.endpoints.dataSenders};
    const int receiverCounts[] = {config.endpoints.videoReceivers, config.endpoints.audioReceivers,
                                  config.endpoints.dataReceivers};
    // The highest count decides how many numbers there are; a format with fewer endpoints is
    // missing from the later ones. With two video senders and one of everything else, number 2 has
    // a video sender alone. All counts at zero give no device, with or without group hints.
    const int numbers = std::max({senderCounts[0], senderCounts[1], senderCounts[2],
                                  receiverCounts[0], receiverCounts[1], receiverCounts[2]});
    // In the order of the two count arrays, since the loops below use one index for all three.
    const MediaProfile::Format formats[]
        = {MediaProfile::Format::Video, MediaProfile::Format::Audio, MediaProfile::Format::Data};
    // With group hints one device holds every number's endpoints.
    const int deviceCount = config.groupHints ? std::min(numbers, 1) : numbers;
    for (int number = 1; number <= deviceCount; ++number) {
        Resource device;
        device.json
            = core(QStringLiteral("device"), number, QStringLiteral("Device %1").arg(number),
                   QStringLiteral("Simulated device %1 of %2").arg(number).arg(config.label));
        // Needed before the endpoints are made, as each source, flow, sender and receiver carries
        // the id of its device.
        const QString deviceId = device.json.value(QStringLiteral("id")).toString();
        QJsonArray senderIds;
        QJsonArray receiverIds;
        // With group hints the single device takes in all numbers: for three it runs members 1 to
        // 3. Without them the inner loop runs once, for the device's own number.
        const int last = config.groupHints ? numbers : number;
        for (int member = number; member <= last; ++member) {
            for (int f = 0; f < 3; ++f) {
                if (member <= senderCounts[f])
                    senderIds.append(addSender(formats[f], member, deviceId));
            }
            for (int f = 0; f < 3; ++f) {
                if (member <= receiverCounts[f])
                    receiverIds.append(addReceiver(formats[f], member, deviceId));
            }
        }
        device.json.insert(QStringLiteral("type"), QStringLiteral("urn:x-nmos:device:generic"));
        device.json.insert(QStringLiteral("node_id"), node.value(QStringLiteral("id")));
        // Deprecated in IS-04 v1.3: a device may leave them empty.
        device.json.insert(QStringLiteral("senders"),
                           config.shape.deviceArrays ? senderIds : QJsonArray());
        device.json.insert(QStringLiteral("receivers"),
                           config.shape.deviceArrays ? receiverIds : QJsonArray());
        // Appended last because the vector stores a copy; changes to the local device after this
        // would be lost.
        devices.append(device);
    }
}

// Makes a source, a flow and a sender with the same number and label, in that order, since the
// flow needs the source's id and the sender the flow's. Returns the sender's id for the device's
// "senders" array.
QString NodeModel::addSender(MediaProfile::Format format, int number, const QString &deviceId)
{
    using MediaProfile::Format;
    const QString label = QStringLiteral("%1 %2").arg(formatLabel(format)).arg(number);
    const QString description = formatDescription(format);
    // The last part of the format's URN, which keeps the id seeds of the formats apart.
    const QString kind = MediaProfile::formatUrn(format).section(QLatin1Char(':'), -1);

    Resource source;
    source.format = format;
    source.json = core(kind + QStringLiteral("-source"), number, label, description);
    source.json.insert(QStringLiteral("format"), MediaProfile::formatUrn(format));
    source.json.insert(QStringLiteral("caps"), QJsonObject());
    source.json.insert(QStringLiteral("device_id"), deviceId);
    source.json.insert(QStringLiteral("parents"), QJsonArray());
    source.json.insert(QStringLiteral("clock_name"), QStringLiteral("clk0"));
    // Audio describes its channels here and gives its rate on the flow, as "sample_rate"; the
    // other formats carry the frame rate on both source and flow.
    if (format == Format::Audio)
        source.json.insert(QStringLiteral("channels"),
                           QJsonArray {channel(QStringLiteral("Left"), QStringLiteral("L")),
                                       channel(QStringLiteral("Right"), QStringLiteral("R"))});
    else
        source.json.insert(QStringLiteral("grain_rate"), rational(MediaProfile::frameRate));
    sources.append(source);

    Resource flow;
    flow.format = format;
    flow.json = core(kind + QStringLiteral("-flow"), number, label, description);
    flow.json.insert(QStringLiteral("format"), MediaProfile::formatUrn(format));
    // The vector received a copy, so the local source can still be read here.
    flow.json.insert(QStringLiteral("source_id"), source.json.value(QStringLiteral("id")));
    flow.json.insert(QStringLiteral("device_id"), deviceId);
    flow.json.insert(QStringLiteral("parents"), QJsonArray());
    flow.json.insert(QStringLiteral("media_type"), MediaProfile::mediaType(format));
    switch (format) {
    case Format::Video:
        flow.json.insert(QStringLiteral("grain_rate"), rational(MediaProfile::frameRate));
        flow.json.insert(QStringLiteral("frame_width"), MediaProfile::frameWidth);
        flow.json.insert(QStringLiteral("frame_height"), MediaProfile::frameHeight);
        flow.json.insert(QStringLiteral("interlace_mode"), QStringLiteral("progressive"));
        flow.json.insert(QStringLiteral("colorspace"), QStringLiteral("BT709"));
        flow.json.insert(QStringLiteral("transfer_characteristic"), QStringLiteral("SDR"));
        // Cb and Cr have half the luma width: 960 samples for a line of 1920.
        flow.json.insert(
            QStringLiteral("components"),
            QJsonArray {component(QStringLiteral("Y"), MediaProfile::frameWidth),
                        component(QStringLiteral("Cb"), MediaProfile::frameWidth / 2),
                        component(QStringLiteral("Cr"), MediaProfile::frameWidth / 2)});
        break;
    case Format::Audio:
        flow.json.insert(QStringLiteral("sample_rate"), rational(MediaProfile::sampleRate));
        flow.json.insert(QStringLiteral("bit_depth"), MediaProfile::audioBitDepth);
        break;
    case Format::Data:
        flow.json.insert(QStringLiteral("grain_rate"), rational(MediaProfile::frameRate));
        flow.json.insert(QStringLiteral("DID_SDID"),
                         QJsonArray {QJsonObject {
                             {QStringLiteral("DID"), QLatin1String(MediaProfile::ancDid)},
                             {QStringLiteral("SDID"), QLatin1String(MediaProfile::ancSdid)}}});
        break;
    }
    flows.append(flow);

    Resource sender;
    sender.format = format;
    // The octets are the format, the low byte of the port and the number, so a node's senders do
    // not share a group. On port 5000 the second sender of a format gets 136 and 2 as its last two
    // octets; port 5001 gives 137 and 2.
    sender.group = QStringLiteral("239.%1.%2.%3")
                       .arg(100 + static_cast<int>(format))
                       .arg(port & 0xff)
                       .arg(number);
    sender.json = core(kind + QStringLiteral("-sender"), number, label, description);
    // Overwrites the empty "tags" that core() put in.
    sender.json.insert(QStringLiteral("tags"), groupHint(format, number));
    sender.json.insert(QStringLiteral("flow_id"), flow.json.value(QStringLiteral("id")));
    sender.json.insert(QStringLiteral("transport"), transport);
    sender.json.insert(QStringLiteral("device_id"), deviceId);
    sender.json.insert(QStringLiteral("interface_bindings"), QJsonArray {interfaceName});
    // Starts out inactive with no receiver. setSubscription() later swaps the whole object, and
    // withBase() hides it from clients of older API versions. "manifest_href" is missing here
    // because it needs the request's host.
    sender.json.insert(QStringLiteral("subscription"),
                       QJsonObject {{QStringLiteral("receiver_id"), QJsonValue::Null},
                                    {QStringLiteral("active"), false}});
    senders.append(sender);
    return sender.json.value(QStringLiteral("id")).toString();
}

// The counterpart of addSender() with a single resource, as a receiver has no source or flow of
// its own. Returns its id for the device's "receivers" array.
QString NodeModel::addReceiver(MediaProfile::Format format, int number, const QString &deviceId)
{
    const QString kind = MediaProfile::formatUrn(format).section(QLatin1Char(':'), -1);
    Resource receiver;
    receiver.format = format;
    receiver.json = core(kind + QStringLiteral("-receiver"), number,
                         QStringLiteral("%1 %2").arg(formatLabel(format)).arg(number),
                         formatDescription(format));
    receiver.json.insert(QStringLiteral("tags"), groupHint(format, number));
    receiver.json.insert(QStringLiteral("format"), MediaProfile::formatUrn(format));
    // Accepts exactly the media type that the flows of the same format announce, so senders and
    // receivers of one format match.
    receiver.json.insert(QStringLiteral("caps"),
                         QJsonObject {{QStringLiteral("media_types"),
                                       QJsonArray {MediaProfile::mediaType(format)}}});
    receiver.json.insert(QStringLiteral("device_id"), deviceId);
    receiver.json.insert(QStringLiteral("transport"), transport);
    receiver.json.insert(QStringLiteral("interface_bindings"), QJsonArray {interfaceName});
    receiver.json.insert(QStringLiteral("subscription"),
                         QJsonObject {{QStringLiteral("sender_id"), QJsonValue::Null},
                                      {QStringLiteral("active"), false}});
    receivers.append(receiver);
    return receiver.json.value(QStringLiteral("id")).toString();
}

// Self has no vector and would end up with the receivers, so callers must turn it away first, as
// resource(), list() and ids() do.
const QVector<NodeModel::Resource> &NodeModel::resources(ResourceKind kind) const
{
    switch (kind) {
    case ResourceKind::Device:
        return devices;
    case ResourceKind::Source:
        return sources;
    case ResourceKind::Flow:
        return flows;
    case ResourceKind::Sender:
        return senders;
    case ResourceKind::Receiver:
    case ResourceKind::Self:
        break;
    }
    return receivers;
}

// A linear search by id; null for an unknown id and for Self. The pointer leads into the vector
// and holds only while no resource is added, which after build() no method here does.
const NodeModel::Resource *NodeModel::resource(ResourceKind kind, const QString &id) const
{
    if (kind == ResourceKind::Self)
        return nullptr;
    const QVector<Resource> &all = resources(kind);
    const auto found = std::find_if(all.begin(), all.end(), [&id](const Resource &resource) {
        return resource.json.value(QStringLiteral("id")).toString() == id;
    });
    return found == all.end() ? nullptr : &*found;
}

// Completes a stored document for one request. It works on a copy, so the model stays independent
// of host and version. Sources and flows pass through unchanged.
QJsonObject NodeModel::withBase(ResourceKind kind, QJsonObject json, const QUrl &base,
                                const QString &version) const
{
    QUrl connectionBase = base;
    // Keeps the host the client used and swaps the port: a base on port 5000 with the Connection
    // API on 6000 yields links to port 6000 of the same host.
    connectionBase.setPort(connectionPort);
    const QString root = baseText(connectionBase);
    // Every text other than these two counts as v1.2 or later.
    const bool reportsActive = version != QLatin1String("v1.0") && version != QLatin1String("v1.1");
    if (kind == ResourceKind::Device && !config.shape.connectionControl) {
        json.insert(
            QStringLiteral("controls"),
            QJsonArray {QJsonObject {
                {QStringLiteral("href"), root + QStringLiteral("/x-manufacturer/control/")},
                {QStringLiteral("type"), QStringLiteral("urn:x-manufacturer:control:generic")}}});
    } else if (kind == ResourceKind::Receiver && !reportsActive) {
        // toObject() returns a copy, so the shortened subscription has to be put back. "sender_id"
        // stays, as the older versions know it.
        QJsonObject subscription = json.value(QStringLiteral("subscription")).toObject();
        subscription.remove(QStringLiteral("active"));
        json.insert(QStringLiteral("subscription"), subscription);
    } else if (kind == ResourceKind::Device) {
        json.insert(QStringLiteral("controls"),
                    QJsonArray {QJsonObject {
                        {QStringLiteral("href"), root + connectionApiPath()},
                        {QStringLiteral("type"),
                         QStringLiteral("urn:x-nmos:control:sr-ctrl/") + config.connection.version},
                        {QStringLiteral("authorization"), false}}});
    }
    // Stands apart from the chain above because a sender gets its "manifest_href" in every
    // version, whether or not its subscription is dropped. The link goes to the Connection API's
    // port, where the transport files are served.
    if (kind == ResourceKind::Sender) {
        if (!reportsActive)
            json.remove(QStringLiteral("subscription"));
        json.insert(QStringLiteral("manifest_href"),
                    root + connectionApiPath() + QStringLiteral("single/senders/")
                        + json.value(QStringLiteral("id")).toString()
                        + QStringLiteral("/transportfile"));
    }
    return json;
}

// The node's document does not go through withBase(): its links name the Node API's own port, not
// the Connection API's. A base without a port is announced as port 80, the default of http, since
// QUrl would otherwise report -1.
QJsonObject NodeModel::self(const QUrl &base) const
{
    QJsonObject json = node;
    json.insert(QStringLiteral("href"), baseText(base) + QLatin1Char('/'));
    json.insert(
        QStringLiteral("api"),
        QJsonObject {
            {QStringLiteral("versions"), QJsonArray::fromStringList(config.shape.nodeApiVersions)},
            {QStringLiteral("endpoints"),
             QJsonArray {QJsonObject {{QStringLiteral("host"), base.host()},
                                      {QStringLiteral("port"), base.port(80)},
                                      {QStringLiteral("protocol"), QStringLiteral("http")},
                                      {QStringLiteral("authorization"), false}}}}});
    return json;
}

// Keeps the order in which build() made the resources. Self gives an empty array, as the node is
// served by self().
QJsonArray NodeModel::list(ResourceKind kind, const QUrl &base, const QString &version) const
{
    QJsonArray list;
    if (kind == ResourceKind::Self)
        return list;
    for (const Resource &resource : resources(kind))
        list.append(withBase(kind, resource.json, base, version));
    return list;
}

QJsonObject NodeModel::find(ResourceKind kind, const QString &id, const QUrl &base,
                            const QString &version) const
{
    const Resource *found = resource(kind, id);
    // An unknown id must not reach withBase(), which would add links for some kinds and so return
    // an object that is not empty.
    return found ? withBase(kind, found->json, base, version) : QJsonObject();
}

QStringList NodeModel::ids(ResourceKind kind) const
{
    QStringList ids;
    if (kind == ResourceKind::Self)
        return ids;
    for (const Resource &resource : resources(kind))
        ids.append(resource.json.value(QStringLiteral("id")).toString());
    return ids;
}

// An unknown id gives Video, which a caller cannot tell from a real video resource; check the id
// first where that matters.
MediaProfile::Format NodeModel::format(ResourceKind kind, const QString &id) const
{
    const Resource *found = resource(kind, id);
    return found ? found->format : MediaProfile::Format::Video;
}

// Empty for an unknown id and for Self, whose label is not looked up here.
QString NodeModel::label(ResourceKind kind, const QString &id) const
{
    const Resource *found = resource(kind, id);
    return found ? found->json.value(QStringLiteral("label")).toString() : QString();
}

// Looks among the senders only, so a receiver's id gives an empty string.
QString NodeModel::defaultGroup(const QString &senderId) const
{
    const Resource *found = resource(ResourceKind::Sender, senderId);
    return found ? found->group : QString();
}

// Reuses the const search for the methods that change a resource. The cast is legal because the
// vectors are not const and this method needs a non-const model.
NodeModel::Resource *NodeModel::mutableResource(ResourceKind kind, const QString &id)
{
    return const_cast<Resource *>(resource(kind, id));
}

// Meant for senders and receivers, the kinds that have this field. The new object replaces the old
// one whole and is compared whole, so an extra key counts as a change. Setting the same
// subscription twice returns true, then false, and gives one new version. An unknown id also
// returns false.
bool NodeModel::setSubscription(ResourceKind kind, const QString &id,
                                const QJsonObject &subscription)
{
    Resource *found = mutableResource(kind, id);
    if (!found || found->json.value(QStringLiteral("subscription")).toObject() == subscription)
        return false;
    found->json.insert(QStringLiteral("subscription"), subscription);
    found->json.insert(QStringLiteral("version"), nextVersion());
    return true;
}

// Gives a new version even though the document is otherwise the same, so that clients comparing
// versions fetch again. Does nothing for an unknown id.
void NodeModel::touch(ResourceKind kind, const QString &id)
{
    if (Resource *found = mutableResource(kind, id))
        found->json.insert(QStringLiteral("version"), nextVersion());
}
