#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class FakeNode;

// A node document from tests/fixtures: its "devices", "sources", "flows", "senders" and
// "receivers" as the Node API lists them. "{node}" in its URLs stands for the address of the
// fake node that serves it.
class NodeFixture
{
public:
    explicit NodeFixture(const QString &name);
    // One node with the devices, senders and receivers of both the transmitter and the
    // receiver fixture.
    static NodeFixture transceiver();

    // Serves the Node API lists, an SDP file at every manifest URL that points at the node, and
    // the Connection API's staged endpoints: a PATCH of any sender or receiver answers 200, a
    // GET of a receiver's staged or active endpoint shows nothing. Later programming of the node
    // overrides these.
    void serve(FakeNode &node) const;
    // The document with its URLs pointing at the node address.
    QJsonObject document(const QString &nodeAddress) const;

    // The id of the first resource of the list with this label.
    QString id(const QString &list, const QString &label) const;
    // The SDP file served at the manifest of the first sender with this label.
    QByteArray sdp(const QString &senderLabel) const;

    QJsonArray list(const QString &name) const;
    void setList(const QString &name, const QJsonArray &resources);
    // The first receiver with this label reports itself active from this sender, as its node
    // lists it once patched.
    void setReceiving(const QString &receiverLabel, const QString &senderId);
    // Leaves out the sources, flows and receivers of these formats and the senders of their
    // flows.
    void dropFormats(const QStringList &formatUrns);

private:
    QJsonObject doc;
};

constexpr char videoFormat[] = "urn:x-nmos:format:video";
constexpr char audioFormat[] = "urn:x-nmos:format:audio";
constexpr char dataFormat[] = "urn:x-nmos:format:data";

// "/x-manufacturer/senders/<id>/stream.sdp", where the fixtures' senders publish their SDP.
QByteArray manifestPath(const QString &senderId);
// "/x-nmos/connection/v1.1/single/<endpoints>/<id>/staged"; endpoints "senders" or "receivers".
QByteArray stagedPath(const QByteArray &endpoints, const QString &id);
// The same for "/active".
QByteArray activePath(const QByteArray &endpoints, const QString &id);
// A receiver's staged resource (IS-05 v1.1) holding this transport file data, null when empty.
QByteArray stagedReceiver(const QString &senderId, const QString &sdp);
