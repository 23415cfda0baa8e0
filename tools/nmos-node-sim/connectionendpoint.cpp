/*
 * Holds the staged and active parameters of one sender or receiver and carries the staged ones
 * over, either at once or at a TAI time. A PATCH is first worked out on a copy by stage() and
 * committed only after its checks have passed, so a refused request changes nothing. Both kinds of
 * activation end in activate(), which fills the active state, clears the pending activation and
 * emits activated(). While one is scheduled, stagedActivation, scheduledAt and the timer belong
 * together and must change together.
 */
#include "connectionendpoint.h"

#include "apiresponse.h"
#include "nmos/taitime.h"
#include "schemavalidator.h"
#include "sdptransport.h"

#include <limits>

namespace {

const QString activationKey = QStringLiteral("activation");
const QString transportParamsKey = QStringLiteral("transport_params");
const QString transportFileKey = QStringLiteral("transport_file");
const QString immediate = QStringLiteral("activate_immediate");
const QString scheduledAbsolute = QStringLiteral("activate_scheduled_absolute");

QJsonObject activationObject(const QJsonValue &mode, const QJsonValue &requested,
                             const QJsonValue &time)
{
    return {{QStringLiteral("mode"), mode},
            {QStringLiteral("requested_time"), requested},
            {QStringLiteral("activation_time"), time}};
}

// The members are present with null values rather than missing, which is how an endpoint with
// nothing pending is shown.
QJsonObject idleActivation()
{
    return activationObject(QJsonValue(), QJsonValue(), QJsonValue());
}

ConnectionEndpoint::Reply failure(int status, const QString &error, const QString &debug = {})
{
    return {status, ApiResponse::errorBody(status, error, debug)};
}

QJsonObject firstLeg(const QJsonObject &state)
{
    return state.value(transportParamsKey).toArray().first().toObject();
}

// Replaces the whole array, which keeps the rule that an endpoint has exactly one leg.
void setFirstLeg(QJsonObject &state, const QJsonObject &leg)
{
    state.insert(transportParamsKey, QJsonArray {leg});
}

} // namespace

ConnectionEndpoint::ConnectionEndpoint(const Setup &setup, const SchemaValidator &validator,
                                       QObject *parent)
    : QObject(parent), setup(setup), validator(validator), stagedActivation(idleActivation())
{
    const bool sender = setup.role == Role::Sender;
    // The peer is the opposite role: a sender stages a receiver_id, a receiver a sender_id. Only
    // receivers also carry a transport_file.
    stagedState.insert(sender ? QStringLiteral("receiver_id") : QStringLiteral("sender_id"),
                       QJsonValue());
    stagedState.insert(QStringLiteral("master_enable"), setup.masterEnable);
    if (!sender)
        stagedState.insert(transportFileKey,
                           QJsonObject {{QStringLiteral("data"), QJsonValue()},
                                        {QStringLiteral("type"), QJsonValue()}});
    setFirstLeg(stagedState, setup.transportParams);

    scheduled.setSingleShot(true);
    // A coarse timer may be off by up to 5 percent, which on a one-hour wait is three minutes.
    scheduled.setTimerType(Qt::PreciseTimer);
    connect(&scheduled, &QTimer::timeout, this, &ConnectionEndpoint::onScheduledActivation);

    // An endpoint that starts enabled goes through a real activation and is counted. The signal is
    // emitted before anyone can connect to it, so the creator has to read active() itself. A
    // disabled one gets its active state without being counted.
    if (setup.masterEnable) {
        activate(activationObject(immediate, QJsonValue(), TaiTime::now().toString()));
    } else {
        activeState = resolved();
        activeState.insert(activationKey, idleActivation());
    }
}

QJsonObject ConnectionEndpoint::staged() const
{
    // The activation is kept apart from stagedState and merged in only for reading.
    QJsonObject document = stagedState;
    document.insert(activationKey, stagedActivation);
    return document;
}

ConnectionEndpoint::Reply ConnectionEndpoint::patch(const QJsonObject &body)
{
    const QJsonObject activation = body.value(activationKey).toObject();
    const bool cancels
        = body.contains(activationKey) && activation.value(QStringLiteral("mode")).isNull();
    // IS-05 v1.1 ConnectionAPI.raml, staged PATCH 423: a scheduled activation locks the
    // resource until it happens or a request sets the mode to null.
    if (scheduled.isActive() && !cancels)
        return failure(423, QStringLiteral("An activation is scheduled"),
                       QStringLiteral("Set the activation mode to null to cancel it"));

    // Changes are collected in this copy; each path below assigns it to stagedState only once it
    // can no longer fail.
    QJsonObject next;
    const Reply staging = stage(body, &next);
    if (staging.status != 200)
        return staging;

    if (!body.contains(activationKey)) {
        stagedState = next;
        return {200, staged()};
    }

    const QJsonValue mode = activation.value(QStringLiteral("mode"));
    // A null mode cancels a pending activation, and any other members of the same body are still
    // staged. With nothing pending, stopping the timer has no effect.
    if (mode.isNull()) {
        scheduled.stop();
        stagedState = next;
        stagedActivation = idleActivation();
        return {200, staged()};
    }

    if (mode.toString() == immediate) {
        // Must come before activate(), which builds the active state from stagedState.
        stagedState = next;
        activate(activationObject(immediate, QJsonValue(), TaiTime::now().toString()));
        // The PATCH reply tells the activation; a later GET of staged shows none.
        QJsonObject reply = staged();
        reply.insert(activationKey, activeState.value(activationKey));
        return {200, reply};
    }

    const QJsonValue requested = activation.value(QStringLiteral("requested_time"));
    const auto requestedTime = TaiTime::parse(requested.toString());
    if (!requestedTime)
        return failure(400, QStringLiteral("A scheduled activation needs a requested_time"),
                       QStringLiteral("requested_time is \"<seconds>:<nanoseconds>\""));
    const qint64 now = TaiTime::now().totalNanoseconds();
    const qint64 requestedNs = requestedTime->totalNanoseconds();
    const qint64 latest = std::numeric_limits<qint64>::max();
    // An absolute request is used as it stands; otherwise it is an offset from now, so at 100 s a
    // request for 5 s gives 105 s. The comparison subtracts instead of adding because the sum
    // could overflow; a sum too large is held at the greatest value.
    qint64 at = requestedNs;
    if (mode.toString() != scheduledAbsolute)
        at = requestedNs > latest - now ? latest : now + requestedNs;
    stagedState = next;
    // The activation_time is the computed absolute time even for a relative request. This same
    // object later becomes the activation shown in the active state.
    stagedActivation = activationObject(mode, requested, TaiTime::fromNanoseconds(at).toString());
    scheduledAt = at;
    armSchedule();
    // An absolute time already past is also answered with 202; the timer then runs with 0 ms and
    // fires once control is back in the event loop.
    return {202, staged()};
}

// Works out the state a PATCH would lead to without touching any member. On failure *next may be
// half filled, so the caller must discard it unless the status is 200.
ConnectionEndpoint::Reply ConnectionEndpoint::stage(const QJsonObject &body,
                                                    QJsonObject *next) const
{
    *next = stagedState;
    for (const QString &key : {QStringLiteral("sender_id"), QStringLiteral("receiver_id"),
                               QStringLiteral("master_enable")}) {
        if (body.contains(key))
            next->insert(key, body.value(key));
    }

    // Starting from the staged leg keeps the parameters the body does not mention. The transport
    // file is applied first and transport_params second, so an explicit parameter wins over the
    // one from the SDP.
    QJsonObject leg = firstLeg(*next);
    if (body.contains(transportFileKey)) {
        const QJsonObject file = body.value(transportFileKey).toObject();
        const QJsonValue data = file.value(QStringLiteral("data"));
        const QJsonValue type = file.value(QStringLiteral("type"));
        if (data.isNull() != type.isNull())
            return failure(
                400, QStringLiteral("Invalid transport file"),
                QStringLiteral("'data' and 'type' must both be strings or both be null"));
        // When both are null the file is cleared, but parameters taken from an earlier file stay
        // in the leg.
        if (!type.isNull()) {
            if (type.toString() != QLatin1String("application/sdp"))
                return failure(400, QStringLiteral("Unsupported transport file type"),
                               QStringLiteral("This receiver takes application/sdp"));
            const auto params = SdpTransport::receiverParams(data.toString().toUtf8());
            // IS-05 v1.1 ConnectionAPI.raml, staged PATCH 500: the transport file could not
            // be parsed.
            if (!params)
                return failure(500, QStringLiteral("The transport file cannot be parsed"),
                               QStringLiteral("Expected an SDP description with c= and m= lines"));
            for (auto param = params->begin(); param != params->end(); ++param)
                leg.insert(param.key(), param.value());
        }
        next->insert(transportFileKey, file);
    }

    if (body.contains(transportParamsKey)) {
        const QJsonArray legs = body.value(transportParamsKey).toArray();
        if (legs.size() != 1)
            return failure(400, QStringLiteral("Wrong number of transport legs"),
                           QStringLiteral("This endpoint has one leg; %1 given").arg(legs.size()));
        const QJsonObject change = legs.first().toObject();
        for (auto param = change.begin(); param != change.end(); ++param) {
            // The constraints double as the list of supported parameters: a name without an entry
            // is refused, even with the value "auto".
            if (!setup.constraints.contains(param.key()))
                return failure(400, QStringLiteral("Unsupported transport parameter"), param.key());
            // "auto" is always allowed where the core schema allows it.
            if (param.value() != QJsonValue(QStringLiteral("auto"))) {
                const QString violation = validator.validate(
                    param.value(), setup.constraints.value(param.key()).toObject());
                if (!violation.isEmpty())
                    return failure(400, QStringLiteral("Transport parameter out of constraints"),
                                   param.key() + QLatin1Char(' ') + violation);
            }
            leg.insert(param.key(), param.value());
        }
    }
    setFirstLeg(*next, leg);
    // The empty body only signals success; patch() builds the real reply from staged().
    return {200, {}};
}

// Replaces "auto" in a copy, so the staged state still shows "auto" while the active one shows the
// value in use. A parameter without an entry in autoValues stays "auto".
QJsonObject ConnectionEndpoint::resolved() const
{
    QJsonObject state = stagedState;
    QJsonObject leg = firstLeg(state);
    for (auto param = leg.begin(); param != leg.end(); ++param) {
        if (param.value() == QJsonValue(QStringLiteral("auto"))
            && setup.autoValues.contains(param.key()))
            param.value() = setup.autoValues.value(param.key());
    }
    setFirstLeg(state, leg);
    return state;
}

// The order matters: on a scheduled activation the argument refers to stagedActivation itself, so
// it must be copied into the active state before that member is reset. The count is raised before
// the signal so that listeners already see the new number.
void ConnectionEndpoint::activate(const QJsonObject &activation)
{
    activeState = resolved();
    activeState.insert(activationKey, activation);
    stagedActivation = idleActivation();
    ++activations;
    emit activated();
}

void ConnectionEndpoint::armSchedule()
{
    // A timer runs for at most about 24 days; a later activation takes several turns.
    const qint64 remainingMs = (scheduledAt - TaiTime::now().totalNanoseconds() + 999999) / 1000000;
    // The remainder is rounded up so the timer does not fire just short of the time: 2,000,001 ns
    // gives 3 ms. A time already past is raised to 0.
    scheduled.start(
        static_cast<int>(qBound<qint64>(0, remainingMs, std::numeric_limits<int>::max())));
}

void ConnectionEndpoint::onScheduledActivation()
{
    // The timer can end before the time is reached. For 30 days, or 2,592,000,000 ms, the first
    // turn is capped at 2,147,483,647 ms and a second one covers the remaining 444,516,353 ms.
    if (scheduledAt > TaiTime::now().totalNanoseconds()) {
        armSchedule();
        return;
    }
    activate(stagedActivation);
}
