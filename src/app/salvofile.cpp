/*
 * Turns salvos into JSON and back, and names the line of the first fault when a document is
 * refused. Reading takes two passes: Qt parses the document and the nested readers, document to
 * salvo to route, check it and stop at the first Fault. Only then does lineOf walk the text again
 * with simdjson, following the indexes or the member name in the fault's Place to a position.
 * Salvos reach the result only when the whole document has passed.
 */
#include "app/salvofile.h"

#include "nmos/nmosapi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <optional>

#include <simdjson.h>

namespace SalvoFile {

namespace {

// The keys are made from literals, so data() is null-terminated and lives as long as the program;
// Place::member and the simdjson lookups rely on both.
const QLatin1String versionKey("version");
const QLatin1String salvosKey("salvos");
const QLatin1String nameKey("name");
const QLatin1String routesKey("routes");
const QLatin1String receiverIdKey("receiver_id");
const QLatin1String receiverLabelKey("receiver_label");
const QLatin1String senderIdKey("sender_id");
const QLatin1String senderLabelKey("sender_label");

int lineAtOffset(const QByteArray &document, qsizetype offset)
{
    return int(document.left(offset).count('\n')) + 1;
}

// Where a fault sits: a top-level member (or the whole document), one salvo, or one route
// of it.
struct Place
{
    int salvo = -1;
    int route = -1;
    const char *member = nullptr;
};

// The value must have been parsed from this very text: its token points into it, and the distance
// from the start is also the offset in the document, of which the text is a copy.
int lineOfToken(const QByteArray &document, const simdjson::padded_string &text,
                simdjson::ondemand::value &value)
{
    return lineAtOffset(document, value.raw_json_token().data() - text.data());
}

// The line on which the place begins. Qt's JSON parser keeps no positions, so the valid
// document is walked again with one whose values point into its text.
int lineOf(const QByteArray &document, const Place &place)
{
    if (place.salvo < 0 && !place.member)
        return 1;
    // The parser and the text must outlive the values taken from them. simdjson may read a little
    // beyond the end of its input, hence the padded copy.
    simdjson::ondemand::parser parser;
    const simdjson::padded_string text(document.constData(), size_t(document.size()));
    simdjson::ondemand::document parsed;
    if (parser.iterate(text).get(parsed))
        return 1;
    if (place.salvo < 0) {
        simdjson::ondemand::value member;
        return parsed[place.member].get(member) ? 1 : lineOfToken(document, text, member);
    }
    simdjson::ondemand::array salvos;
    if (parsed[salvosKey.data()].get_array().get(salvos))
        return 1;
    int salvoIndex = 0;
    for (auto salvoElement : salvos) {
        simdjson::ondemand::value salvo;
        if (salvoElement.get(salvo))
            return 1;
        // Elements can only be reached in order, so the ones before are stepped over: for salvo 2,
        // those at 0 and 1 are skipped and the third is used.
        if (salvoIndex++ < place.salvo)
            continue;
        if (place.route < 0)
            return lineOfToken(document, text, salvo);
        simdjson::ondemand::array routes;
        if (salvo[routesKey.data()].get_array().get(routes))
            return 1;
        int routeIndex = 0;
        for (auto routeElement : routes) {
            simdjson::ondemand::value route;
            if (routeElement.get(route))
                return 1;
            if (routeIndex++ == place.route)
                return lineOfToken(document, text, route);
        }
        return 1;
    }
    return 1;
}

struct Fault
{
    Place place;
    QString reason;
};

// Indexes count from 0 but the operator reads from 1: route index 2 of "Evening" becomes "route 3
// of salvo "Evening"".
QString routeName(int salvo, int route, const QString &salvoName)
{
    return QStringLiteral("route %1 of salvo \"%2\"")
        .arg(route + 1)
        .arg(salvoName.isEmpty() ? QString::number(salvo + 1) : salvoName);
}

std::optional<Fault> readRoute(const QJsonValue &value, int salvo, int route,
                               const QString &salvoName, SalvoRoute &out)
{
    const Place place {salvo, route};
    const QString name = routeName(salvo, route, salvoName);
    if (!value.isObject())
        return Fault {place, name + QStringLiteral(" is not an object")};
    const QJsonObject object = value.toObject();
    out.receiverId = object.value(receiverIdKey).toString();
    if (!NmosApi::isResourceId(out.receiverId))
        return Fault {place, name + QStringLiteral(": \"receiver_id\" is not an NMOS id")};
    const QJsonValue sender = object.value(senderIdKey);
    // Only an explicit null leaves senderId empty, which means off. A missing key is undefined
    // rather than null, so it goes through the id check like other values.
    if (!sender.isNull()) {
        out.senderId = sender.toString();
        if (!NmosApi::isResourceId(out.senderId))
            return Fault {place,
                          name + QStringLiteral(": \"sender_id\" is neither an NMOS id nor null")};
    }
    for (const auto &[key, field] : {std::pair {receiverLabelKey, &out.receiverLabel},
                                     std::pair {senderLabelKey, &out.senderLabel}}) {
        const QJsonValue label = object.value(key);
        // A label may be missing and is then empty, but a null or a number is refused. The arg()
        // applies to the literal alone, so a percent sign in the salvo's name stays as it is.
        if (!label.isUndefined() && !label.isString())
            return Fault {place, name + QStringLiteral(": \"%1\" is not text").arg(key)};
        *field = label.toString();
    }
    return std::nullopt;
}

std::optional<Fault> readSalvo(const QJsonValue &value, int index, Salvo &out)
{
    const Place place {index, -1};
    if (!value.isObject())
        return Fault {place, QStringLiteral("salvo %1 is not an object").arg(index + 1)};
    const QJsonObject object = value.toObject();
    // Trimmed before the test, so a name of spaces counts as none, and "A" and " A " clash as
    // duplicates in readDocument.
    out.name = object.value(nameKey).toString().trimmed();
    if (out.name.isEmpty())
        return Fault {place, QStringLiteral("salvo %1 has no name").arg(index + 1)};
    if (!object.value(routesKey).isArray())
        return Fault {place, QStringLiteral("salvo \"%1\" has no \"routes\" list").arg(out.name)};
    const QJsonArray routes = object.value(routesKey).toArray();
    QSet<QString> receivers;
    for (int i = 0; i < routes.size(); ++i) {
        SalvoRoute route;
        if (auto fault = readRoute(routes.at(i), index, i, out.name, route))
            return fault;
        if (receivers.contains(route.receiverId))
            return Fault {
                {index, i},
                routeName(index, i, out.name)
                    + QStringLiteral(": receiver %1 is routed twice").arg(route.receiverId)};
        receivers.insert(route.receiverId);
        out.routes.append(route);
    }
    return std::nullopt;
}

std::optional<Fault> readDocument(const QJsonDocument &document, QList<Salvo> &out)
{
    if (!document.isObject())
        return Fault {{}, QStringLiteral("the file is not a JSON object")};
    const QJsonObject root = document.object();
    const QJsonValue versionValue = root.value(versionKey);
    if (!versionValue.isDouble())
        return Fault {{-1, -1, versionKey.data()},
                      QStringLiteral("the file has no \"version\" number")};
    // JSON numbers are read as doubles: 1 and 1.0 both match, while 1.5 or 2 is refused with the
    // number found.
    if (versionValue.toDouble() != version)
        return Fault {{-1, -1, versionKey.data()},
                      QStringLiteral("version %1 is not supported; this release reads version %2")
                          .arg(versionValue.toDouble())
                          .arg(version)};
    if (!root.value(salvosKey).isArray())
        return Fault {{-1, -1, salvosKey.data()},
                      QStringLiteral("the file has no \"salvos\" list")};
    const QJsonArray salvos = root.value(salvosKey).toArray();
    QSet<QString> names;
    for (int i = 0; i < salvos.size(); ++i) {
        Salvo salvo;
        if (auto fault = readSalvo(salvos.at(i), i, salvo))
            return fault;
        if (names.contains(salvo.name))
            return Fault {{i, -1}, QStringLiteral("two salvos are named \"%1\"").arg(salvo.name)};
        names.insert(salvo.name);
        out.append(salvo);
    }
    return std::nullopt;
}

} // namespace

// A route that is off is written with a null sender_id, the form readRoute takes for off; an empty
// string would not say so. QJsonObject sorts its keys, so "salvos" precedes "version" in the text.
QByteArray write(const QList<Salvo> &salvos)
{
    QJsonArray list;
    for (const Salvo &salvo : salvos) {
        QJsonArray routes;
        for (const SalvoRoute &route : salvo.routes) {
            routes.append(QJsonObject {
                {receiverIdKey, route.receiverId},
                {receiverLabelKey, route.receiverLabel},
                {senderIdKey,
                 route.isOff() ? QJsonValue(QJsonValue::Null) : QJsonValue(route.senderId)},
                {senderLabelKey, route.senderLabel},
            });
        }
        list.append(QJsonObject {{nameKey, salvo.name}, {routesKey, routes}});
    }
    return QJsonDocument(QJsonObject {{versionKey, version}, {salvosKey, list}})
        .toJson(QJsonDocument::Indented);
}

QString ReadResult::errorText() const
{
    return QStringLiteral("Line %1: %2").arg(errorLine).arg(error);
}

ReadResult read(const QByteArray &document)
{
    ReadResult result;
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(document, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("not valid JSON (%1)").arg(parseError.errorString());
        result.errorLine = lineAtOffset(document, parseError.offset);
        return result;
    }
    QList<Salvo> salvos;
    // Earlier salvos may already be in the local list when a later one has a fault; returning here
    // drops them, so the result never holds part of a document.
    if (auto fault = readDocument(parsed, salvos)) {
        result.error = fault->reason;
        result.errorLine = lineOf(document, fault->place);
        return result;
    }
    result.salvos = salvos;
    return result;
}

} // namespace SalvoFile
