#pragma once

#include <QJsonArray>
#include <QLatin1String>
#include <QString>
#include <QUrl>

// Where a device is controlled: the Connection API (IS-05) that its "controls" name.
struct ConnectionControl
{
    enum class Kind {
        // The device names a Connection API of a version the product speaks.
        Named,
        // The device names no controls at all (older devices leave the array empty): it is
        // controlled at its node's address, the only place left to try.
        Unnamed,
        // The device names controls, but no usable Connection API among them.
        NotControllable,
    };

    Kind kind = Kind::Unnamed;
    // The API's base URL as the device gives it (".../x-nmos/connection/v1.1", with or
    // without the trailing "/"); empty unless Named.
    QUrl href;
    // "v1.1" or "v1.0"; empty unless Named.
    QString version;
    // Why a NotControllable device cannot be patched, for the operator.
    QString problem;
};

// What a listed endpoint's text ends in when its device names controls but no Connection API
// the product can patch it through: the operator sees it before choosing the entry.
inline const QLatin1String notControllableMark(" (not controllable)");

// The highest Connection API version the product speaks among a device's controls
// ("urn:x-nmos:control:sr-ctrl/v1.1", then "/v1.0"); only http and https hrefs count.
ConnectionControl connectionControlOf(const QJsonArray &controls);
