/*
 * Answers Connection API requests for one simulated node by walking the path segments downwards.
 * The single branch resolves an id to its ConnectionEndpoint and then answers for one named
 * resource; the bulk branch patches many endpoints from one list. Endpoints hold the staged and
 * active state, while this code settles paths, methods and schemas before an endpoint sees a body.
 * In the other direction, an endpoint's activated() signal updates the subscription in the model
 * and is then passed on as resourceChanged().
 */
#include "connectionapi.h"

#include "apiresponse.h"
#include "connectionendpoint.h"
#include "nodemodel.h"
#include "rtpsetup.h"
#include "schemavalidator.h"
#include "sdpbuilder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <optional>

namespace {

const QByteArray getOnly = "GET, HEAD, OPTIONS";
// The anchors make the whole id match, and upper-case hex digits fail. In a bulk request one id
// that fails this pattern rejects the entire list.
const QString uuidPattern
    = QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");

// HEAD is answered like GET with a complete reply; leaving out the body is a matter for the
// server, which sets headOnly.
bool isRead(const HttpRequest &request)
{
    return request.method == "GET" || request.method == "HEAD";
}

// Child resources are listed with a trailing slash: "bulk" and "single" become ["bulk/",
// "single/"]. An empty list gives an empty array, not an error.
QJsonArray withSlashes(const QStringList &names)
{
    QJsonArray list;
    for (const QString &name : names)
        list.append(name + QLatin1Char('/'));
    return list;
}

// Malformed JSON gets the same 400 as a body the schema rejects.
std::optional<QJsonValue> parseBody(const QByteArray &body, HttpResponse *failure)
{
    // The failure reply is written only when nothing is returned, so callers must test the result
    // before using either one.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        *failure = ApiResponse::error(400, QStringLiteral("The request body is not JSON"),
                                      error.errorString());
        return std::nullopt;
    }
    // An array is passed on as an array, so the schema and not the parser decides which kind of
    // body a request needs: an object for staged, a list for bulk.
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
}

// Shared by the single PATCH and by each item's params in a bulk POST, so both routes accept the
// same bodies.
QString stageSchema(ConnectionEndpoint::Role role)
{
    return role == ConnectionEndpoint::Role::Sender ? QStringLiteral("sender-stage-schema.json")
                                                    : QStringLiteral("receiver-stage-schema.json");
}

} // namespace

// The model and the validator are held by reference and must outlive this object. Endpoints are
// created only here, from the ids the model has at this moment.
ConnectionApi::ConnectionApi(NodeModel &model, const SchemaValidator &validator,
                             const ConnectionShape &shape, QObject *parent)
    : QObject(parent), model(model), validator(validator), shape(shape)
{
    addEndpoints(ResourceKind::Sender);
    addEndpoints(ResourceKind::Receiver);
}

// Builds one endpoint for each id of the kind and files it under that id.
void ConnectionApi::addEndpoints(ResourceKind kind)
{
    for (const QString &id : model.ids(kind)) {
        const ConnectionEndpoint::Setup setup = kind == ResourceKind::Sender
            ? RtpSetup::sender(model, id)
            : RtpSetup::receiver(model, id);
        // This object is the parent and so owns the endpoint; the hashes only point to it.
        auto *endpoint = new ConnectionEndpoint(setup, validator, this);
        connect(endpoint, &ConnectionEndpoint::activated, this,
                [this, endpoint] { onActivated(endpoint); });
        // An endpoint that starts enabled activates inside its own constructor, before the
        // connection above exists, so that signal reaches nobody. This call brings the model into
        // step with the initial state instead.
        syncSubscription(endpoint);
        if (kind == ResourceKind::Sender) {
            senders.insert(id, endpoint);
            // The hash has no dependable order, so the list keeps the model's order for the
            // directory listing.
            senderOrder.append(id);
        } else {
            receivers.insert(id, endpoint);
            receiverOrder.append(id);
        }
    }
}

// Copies the peer id and master_enable from the active state, not the staged one, so a PATCH that
// only stages leaves the subscription alone. A sender reports its receiver_id and a receiver its
// sender_id. The result tells onActivated() whether it still has to touch the resource.
bool ConnectionApi::syncSubscription(ConnectionEndpoint *endpoint)
{
    const QJsonObject active = endpoint->active();
    const bool sender = endpoint->role() == ConnectionEndpoint::Role::Sender;
    const QString peer = sender ? QStringLiteral("receiver_id") : QStringLiteral("sender_id");
    return model.setSubscription(
        sender ? ResourceKind::Sender : ResourceKind::Receiver, endpoint->id(),
        {{peer, active.value(peer)},
         {QStringLiteral("active"), active.value(QStringLiteral("master_enable"))}});
}

// Peer-to-peer clients learn of every activation from the "ver_snd" or "ver_rcv" counter,
// even one that leaves the subscription as it was (a sender's transport file may change).
void ConnectionApi::onActivated(ConnectionEndpoint *endpoint)
{
    const bool sender = endpoint->role() == ConnectionEndpoint::Role::Sender;
    const ResourceKind kind = sender ? ResourceKind::Sender : ResourceKind::Receiver;
    if (!syncSubscription(endpoint))
        model.touch(kind, endpoint->id());
    // Emitted last, so that a listener reading the model finds the new subscription.
    emit resourceChanged(kind);
}

// Returns null for an unknown id and for kinds other than sender and receiver; callers turn that
// into a 404.
ConnectionEndpoint *ConnectionApi::endpoint(ResourceKind kind, const QString &id) const
{
    if (kind == ResourceKind::Sender)
        return senders.value(id);
    if (kind == ResourceKind::Receiver)
        return receivers.value(id);
    return nullptr;
}

QByteArray ConnectionApi::transportFile(const QString &senderId) const
{
    const ConnectionEndpoint *sender = senders.value(senderId);
    if (!sender)
        return {};
    SdpBuilder::Session session;
    session.format = model.format(ResourceKind::Sender, senderId);
    session.name = model.label(ResourceKind::Sender, senderId);
    // The first eight hex digits of the id give a number that stays the same for this sender:
    // "0000002a-..." becomes 42.
    session.id = senderId.left(8).toUInt(nullptr, 16);
    // The count goes up with each activation, so the session version changes even when the
    // parameters do not.
    session.version = static_cast<quint32>(sender->activationCount());
    // Read from the active state, where "auto" has already been replaced wherever the endpoint has
    // a value for it.
    session.transportParams
        = sender->active().value(QStringLiteral("transport_params")).toArray().first().toObject();
    return SdpBuilder::build(session);
}

// Each level removes the segment it has matched. For single/senders/<id>/staged, single() gets the
// last three segments, looks up the id at index 1 and hands "staged" to endpointResource().
HttpResponse ConnectionApi::handle(const HttpRequest &request, const QStringList &segments)
{
    if (segments.isEmpty()) {
        if (!isRead(request))
            return ApiResponse::methodNotAllowed(getOnly);
        return ApiResponse::json(
            shape.bulk ? withSlashes({QStringLiteral("bulk"), QStringLiteral("single")})
                       : withSlashes({QStringLiteral("single")}));
    }
    if (segments.first() == QLatin1String("single"))
        return single(request, segments.mid(1));
    // Without bulk support this path falls through to the 404, which agrees with the listing above
    // that leaves it out.
    if (segments.first() == QLatin1String("bulk") && shape.bulk)
        return bulk(request, segments.mid(1));
    return ApiResponse::error(404, QStringLiteral("Not found"));
}

HttpResponse ConnectionApi::single(const HttpRequest &request, const QStringList &segments)
{
    // Nothing lies below a named resource. This bound also means that index 2 is the last segment
    // when the end of the method is reached.
    if (segments.size() > 3)
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (segments.isEmpty()) {
        if (!isRead(request))
            return ApiResponse::methodNotAllowed(getOnly);
        return ApiResponse::json(
            withSlashes({QStringLiteral("senders"), QStringLiteral("receivers")}));
    }
    const bool sender = segments.first() == QLatin1String("senders");
    if (!sender && segments.first() != QLatin1String("receivers"))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (segments.size() == 1) {
        if (!isRead(request))
            return ApiResponse::methodNotAllowed(getOnly);
        return ApiResponse::json(withSlashes(sender ? senderOrder : receiverOrder));
    }
    // The lookup comes before any method check, so a PATCH to an unknown id gets 404 rather than
    // 405.
    ConnectionEndpoint *target
        = endpoint(sender ? ResourceKind::Sender : ResourceKind::Receiver, segments.at(1));
    if (!target)
        return ApiResponse::error(
            404, QStringLiteral("No %1 with this id").arg(sender ? "sender" : "receiver"),
            segments.at(1));
    if (segments.size() == 2) {
        if (!isRead(request))
            return ApiResponse::methodNotAllowed(getOnly);
        // This listing must agree with the test for known resources in endpointResource(); a new
        // resource has to be added in both places.
        QStringList resources
            = {QStringLiteral("constraints"), QStringLiteral("staged"), QStringLiteral("active")};
        if (sender)
            resources.append(QStringLiteral("transportfile"));
        if (hasTransportType())
            resources.append(QStringLiteral("transporttype"));
        return ApiResponse::json(withSlashes(resources));
    }
    return endpointResource(request, target, segments.at(2));
}

HttpResponse ConnectionApi::endpointResource(const HttpRequest &request,
                                             ConnectionEndpoint *endpoint, const QString &resource)
{
    const bool sender = endpoint->role() == ConnectionEndpoint::Role::Sender;
    // Handled first because it is the one resource here that accepts a write; everything after it
    // is read-only.
    if (resource == QLatin1String("staged"))
        return staged(request, endpoint);
    // Existence is settled before the method, so a POST to an unknown name is a 404 and a POST to
    // "active" is a 405. A receiver has no transportfile, and v1.0 has no transporttype.
    const bool known = resource == QLatin1String("constraints")
        || resource == QLatin1String("active")
        || (hasTransportType() && resource == QLatin1String("transporttype"))
        || (sender && resource == QLatin1String("transportfile"));
    if (!known)
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (!isRead(request))
        return ApiResponse::methodNotAllowed(getOnly);
    if (resource == QLatin1String("constraints"))
        return ApiResponse::json(endpoint->constraints());
    if (resource == QLatin1String("active"))
        return ApiResponse::json(endpoint->active());
    if (resource == QLatin1String("transporttype"))
        return ApiResponse::json(QStringLiteral("urn:x-nmos:transport:rtp"));
    // Only transportfile is left at this point, and the test above admits it for senders alone, so
    // the id is one of the senders.
    return HttpResponse::text(transportFile(endpoint->id()), 200, "application/sdp");
}

HttpResponse ConnectionApi::staged(const HttpRequest &request, ConnectionEndpoint *endpoint)
{
    if (isRead(request))
        return ApiResponse::json(endpoint->staged());
    if (request.method != "PATCH")
        return ApiResponse::methodNotAllowed("GET, HEAD, PATCH, OPTIONS");
    HttpResponse failure;
    const auto body = parseBody(request.body, &failure);
    if (!body)
        return failure;
    // The check has to come before patch(), which converts values with toObject() and toArray();
    // those turn a wrong type into an empty value without complaint.
    const QString invalid = validator.validate(*body, stageSchema(endpoint->role()));
    if (!invalid.isEmpty())
        return ApiResponse::error(400, QStringLiteral("The request does not match the schema"),
                                  invalid);
    const ConnectionEndpoint::Reply reply = endpoint->patch(body->toObject());
    // The endpoint chooses the status: 200 for staged or activated, 202 for scheduled, or an error
    // whose body is passed on unchanged.
    return ApiResponse::json(reply.body, reply.status);
}

// Patches several endpoints of one role in a single request. Faults in the list itself reject the
// request as a whole, while faults in one item are reported in that item's result.
HttpResponse ConnectionApi::bulk(const HttpRequest &request, const QStringList &segments)
{
    if (segments.isEmpty()) {
        if (!isRead(request))
            return ApiResponse::methodNotAllowed(getOnly);
        return ApiResponse::json(
            withSlashes({QStringLiteral("senders"), QStringLiteral("receivers")}));
    }
    const bool sender = segments.first() == QLatin1String("senders");
    if (segments.size() != 1 || (!sender && segments.first() != QLatin1String("receivers")))
        return ApiResponse::error(404, QStringLiteral("Not found"));
    if (request.method != "POST")
        return ApiResponse::methodNotAllowed("POST, OPTIONS");

    HttpResponse failure;
    const auto body = parseBody(request.body, &failure);
    if (!body)
        return failure;
    // IS-05 v1.1 ConnectionAPI.raml, bulk POST 400: the request is checked without the
    // "params", which each sender or receiver checks for itself.
    const QJsonObject outline {
        {QStringLiteral("type"), QStringLiteral("array")},
        {QStringLiteral("items"),
         QJsonObject {
             {QStringLiteral("type"), QStringLiteral("object")},
             {QStringLiteral("additionalProperties"), false},
             {QStringLiteral("required"),
              QJsonArray {QStringLiteral("id"), QStringLiteral("params")}},
             {QStringLiteral("properties"),
              QJsonObject {{QStringLiteral("id"),
                            QJsonObject {{QStringLiteral("type"), QStringLiteral("string")},
                                         {QStringLiteral("pattern"), uuidPattern}}},
                           {QStringLiteral("params"), QJsonObject {}}}}}}};
    // After this check each item is an object with a well-formed id and a params member, so the
    // loop can read both without testing for them.
    const QString invalid = validator.validate(*body, outline);
    if (!invalid.isEmpty())
        return ApiResponse::error(400, QStringLiteral("The request does not match the schema"),
                                  invalid);

    const ResourceKind kind = sender ? ResourceKind::Sender : ResourceKind::Receiver;
    const ConnectionEndpoint::Role role
        = sender ? ConnectionEndpoint::Role::Sender : ConnectionEndpoint::Role::Receiver;
    QJsonArray results;
    const QJsonArray items = body->toArray();
    // Items are applied one by one in the order given. A failing item neither stops the later ones
    // nor undoes the earlier ones, and an id listed twice is patched twice and gets two results.
    for (const QJsonValue &item : items) {
        const QString id = item.toObject().value(QStringLiteral("id")).toString();
        const QJsonValue params = item.toObject().value(QStringLiteral("params"));
        ConnectionEndpoint *target = endpoint(kind, id);
        ConnectionEndpoint::Reply reply;
        const QString paramsInvalid = validator.validate(params, stageSchema(role));
        // An unknown id takes precedence over bad params, so an item with both faults reports 404.
        if (!target)
            reply = {404, ApiResponse::errorBody(404, QStringLiteral("Not found"), id)};
        else if (!paramsInvalid.isEmpty())
            reply = {400,
                     ApiResponse::errorBody(
                         400, QStringLiteral("The params do not match the schema"), paramsInvalid)};
        else
            reply = target->patch(params.toObject());
        // A successful item reports only its id and code, for example 202 for a scheduled
        // activation; the staged document in the reply is dropped.
        QJsonObject result {{QStringLiteral("id"), id}, {QStringLiteral("code"), reply.status}};
        if (reply.status >= 400) {
            result.insert(QStringLiteral("error"), reply.body.value(QStringLiteral("error")));
            result.insert(QStringLiteral("debug"), reply.body.value(QStringLiteral("debug")));
        }
        results.append(result);
    }
    // The request as a whole answers 200 even when items failed; clients have to look at each
    // code.
    return ApiResponse::json(results);
}
