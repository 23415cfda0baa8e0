/*
 * Loads a node document from a JSON file into one object and programs a fake node to answer with
 * it. The setters and dropFormats() rewrite lists inside that object, while serve() and document()
 * read it when called, so an edit made after serve() does not reach a node that is already
 * programmed. The address placeholder stays in the stored object and is replaced only in the copy
 * that document() returns. A fixture that can't be read, or a label that id() can't find, ends the
 * process through qFatal.
 */
#include "support/nodefixture.h"

#include "support/fakenode.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <QUrl>

namespace {

const QString nodePlaceholder = QStringLiteral("{node}");

// Gives an empty string when the value is no object or the member is missing or no string, so
// callers can chain lookups without checking each step.
QString text(const QJsonValue &resource, const char *key)
{
    return resource.toObject().value(QLatin1String(key)).toString();
}

// Without a match this is a null value, from which text() reads an empty string.
QJsonValue firstWith(const QJsonArray &resources, const char *key, const QString &value)
{
    for (const QJsonValue &resource : resources) {
        if (text(resource, key) == value)
            return resource;
    }
    return {};
}

QJsonArray withoutIds(const QJsonArray &ids, const QSet<QString> &dropped)
{
    QJsonArray kept;
    for (const QJsonValue &id : ids) {
        if (!dropped.contains(id.toString()))
            kept.append(id);
    }
    return kept;
}

} // namespace

NodeFixture::NodeFixture(const QString &name)
{
    QFile file(QStringLiteral(PATCHDECK_SOURCE_DIR "/tests/fixtures/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no node fixture %s", qPrintable(file.fileName()));
    QJsonParseError error;
    doc = QJsonDocument::fromJson(file.readAll(), &error).object();
    if (error.error != QJsonParseError::NoError)
        qFatal("node fixture %s: %s", qPrintable(name), qPrintable(error.errorString()));
}

// The receiver list replaces the transmitter fixture's own, while devices are appended to those
// already there. Sources and flows stay the transmitter's, so the senders still find their flows.
NodeFixture NodeFixture::transceiver()
{
    NodeFixture node("transmitter-node");
    const NodeFixture receivers("receiver-node");
    node.setList("receivers", receivers.list("receivers"));
    QJsonArray devices = node.list("devices");
    for (const QJsonValue &device : receivers.list("devices"))
        devices.append(device);
    node.setList("devices", devices);
    return node;
}

void NodeFixture::serve(FakeNode &node) const
{
    // The addresses are filled in before the loops run, so manifest_href can be compared with the
    // node's real base URL below.
    const QJsonObject served = document(node.address());
    node.serveNodeLists(QJsonDocument(served));
    const QString base = node.url("");
    for (const QJsonValue &sender : served.value(QLatin1String("senders")).toArray()) {
        const QString id = text(sender, "id");
        node.respondJson("PATCH", stagedPath("senders", id), "{}");
        const QString manifest = text(sender, "manifest_href");
        // A manifest on another host gets no response here. The node is programmed by path alone,
        // so the scheme and host are cut off.
        if (manifest.startsWith(base))
            node.respond("GET", QUrl(manifest).path().toUtf8(),
                         HttpResponse::text(sdp(text(sender, "label")), 200, "application/sdp"));
    }
    for (const QJsonValue &receiver : served.value(QLatin1String("receivers")).toArray()) {
        const QString id = text(receiver, "id");
        node.respondJson("PATCH", stagedPath("receivers", id), "{}");
        // Empty arguments describe an unconnected receiver: null sender_id, master_enable false
        // and null transport file.
        node.respondJson("GET", stagedPath("receivers", id), stagedReceiver({}, {}));
        node.respondJson("GET", activePath("receivers", id), stagedReceiver({}, {}));
    }
}

QJsonObject NodeFixture::document(const QString &nodeAddress) const
{
    // Replacing in the serialized text reaches the placeholder in strings at any depth, without
    // walking the lists and objects.
    const QByteArray json = QJsonDocument(doc).toJson(QJsonDocument::Compact);
    return QJsonDocument::fromJson(
               QString::fromUtf8(json).replace(nodePlaceholder, nodeAddress).toUtf8())
        .object();
}

QString NodeFixture::id(const QString &list, const QString &label) const
{
    // The parameter hides the method of the same name, hence this->. A resource whose id is empty
    // counts as not found.
    const QString found = text(firstWith(this->list(list), "label", label), "id");
    if (found.isEmpty())
        qFatal("no %s labelled %s", qPrintable(list), qPrintable(label));
    return found;
}

// A small ST 2110 style session description whose media line follows the sender's flow.
QByteArray NodeFixture::sdp(const QString &senderLabel) const
{
    const QJsonValue sender = firstWith(list(QStringLiteral("senders")), "label", senderLabel);
    // The format is reached in two steps, from the sender's flow_id to the flow with that id. If
    // either lookup finds nothing, format is empty and the last branch below supplies the video
    // media.
    const QJsonValue flow = firstWith(list(QStringLiteral("flows")), "id", text(sender, "flow_id"));
    const QString format = text(flow, "format");
    QByteArray media;
    if (format == QLatin1String(audioFormat))
        media = "m=audio 5004 RTP/AVP 97\r\nc=IN IP4 239.100.1.1/32\r\n"
                "a=rtpmap:97 L24/48000/2\r\n";
    else if (format == QLatin1String(dataFormat))
        media = "m=video 5004 RTP/AVP 100\r\nc=IN IP4 239.100.2.1/32\r\n"
                "a=rtpmap:100 smpte291/90000\r\n";
    else
        media = "m=video 5004 RTP/AVP 96\r\nc=IN IP4 239.100.0.1/32\r\n"
                "a=rtpmap:96 raw/90000\r\n"
                "a=fmtp:96 sampling=YCbCr-4:2:2; width=1920; height=1080; depth=10\r\n";
    // Session lines have to come before the media section in SDP, so media is appended last.
    return "v=0\r\no=- 1441704616 0 IN IP4 192.0.2.10\r\ns=" + senderLabel.toUtf8()
        + "\r\nt=0 0\r\n" + media;
}

QJsonArray NodeFixture::list(const QString &name) const
{
    return doc.value(name).toArray();
}

void NodeFixture::setList(const QString &name, const QJsonArray &resources)
{
    doc.insert(name, resources);
}

void NodeFixture::setReceiving(const QString &receiverLabel, const QString &senderId)
{
    // Resolving the label to an id first limits the change to one receiver when several share the
    // label.
    const QString receiverId = id(QStringLiteral("receivers"), receiverLabel);
    QJsonArray receivers = list(QStringLiteral("receivers"));
    for (int i = 0; i < receivers.size(); ++i) {
        QJsonObject receiver = receivers.at(i).toObject();
        if (text(receiver, "id") != receiverId)
            continue;
        receiver.insert(QStringLiteral("subscription"),
                        QJsonObject {{"sender_id", senderId}, {"active", true}});
        // The object taken from the array is a copy, so the change has to be written back, first
        // into the array and then into the document.
        receivers.replace(i, receiver);
    }
    setList(QStringLiteral("receivers"), receivers);
}

void NodeFixture::dropFormats(const QStringList &formatUrns)
{
    // Collects the ids of removed resources of every kind. Senders are matched against it by
    // flow_id, and devices by the endpoint ids they list.
    QSet<QString> dropped;
    const auto keep = [&](const QString &name, const auto &isDropped) {
        QJsonArray kept;
        for (const QJsonValue &resource : list(name)) {
            if (isDropped(resource))
                dropped.insert(text(resource, "id"));
            else
                kept.append(resource);
        }
        setList(name, kept);
    };
    const auto ofDroppedFormat
        = [&](const QJsonValue &resource) { return formatUrns.contains(text(resource, "format")); };
    keep(QStringLiteral("sources"), ofDroppedFormat);
    keep(QStringLiteral("flows"), ofDroppedFormat);
    keep(QStringLiteral("receivers"), ofDroppedFormat);
    // Senders are matched by flow and not by a format of their own, so this must run after the
    // flows were filtered. For example, dropping audio puts audio flow f1 into the set, and then a
    // sender with flow_id f1 goes too.
    keep(QStringLiteral("senders"),
         [&](const QJsonValue &sender) { return dropped.contains(text(sender, "flow_id")); });

    QJsonArray devices;
    for (const QJsonValue &device : list(QStringLiteral("devices"))) {
        QJsonObject object = device.toObject();
        // Devices stay even when they lose all their endpoints, but their id lists must not name
        // resources that are gone. A device without one of these members gets it as an empty
        // array.
        for (const char *members : {"senders", "receivers"})
            object.insert(QLatin1String(members),
                          withoutIds(object.value(QLatin1String(members)).toArray(), dropped));
        devices.append(object);
    }
    setList(QStringLiteral("devices"), devices);
}

QByteArray manifestPath(const QString &senderId)
{
    return "/x-manufacturer/senders/" + senderId.toUtf8() + "/stream.sdp";
}

// With "senders" and "a1" the path ends in /single/senders/a1/staged.
QByteArray stagedPath(const QByteArray &endpoints, const QString &id)
{
    return QByteArray(connectionApiPath) + "/single/" + endpoints + '/' + id.toUtf8() + "/staged";
}

QByteArray activePath(const QByteArray &endpoints, const QString &id)
{
    return QByteArray(connectionApiPath) + "/single/" + endpoints + '/' + id.toUtf8() + "/active";
}

QByteArray stagedReceiver(const QString &senderId, const QString &sdp)
{
    // IS-05 expresses "no sender" as null, so an empty id must not be written as an empty string.
    const QJsonValue sender = senderId.isEmpty() ? QJsonValue() : QJsonValue(senderId);
    const QJsonObject transportFile = sdp.isEmpty()
        ? QJsonObject {{"data", QJsonValue()}, {"type", QJsonValue()}}
        : QJsonObject {{"data", sdp}, {"type", "application/sdp"}};
    // master_enable follows the SDP and not the sender: a sender id with an empty SDP gives that
    // sender_id, but master_enable false and a null transport file.
    const QJsonObject staged {{"sender_id", sender},
                              {"master_enable", !sdp.isEmpty()},
                              {"activation",
                               QJsonObject {{"mode", QJsonValue()},
                                            {"requested_time", QJsonValue()},
                                            {"activation_time", QJsonValue()}}},
                              {"transport_file", transportFile},
                              {"transport_params", QJsonArray {QJsonObject {}}}};
    return QJsonDocument(staged).toJson(QJsonDocument::Compact);
}
