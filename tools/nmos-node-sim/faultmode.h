#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How a simulated node misbehaves, for every request it gets.
enum class FaultMode {
    None,
    NotFound, // 404 with an error body
    ServerError, // 500 with an error body
    NeverAnswer, // accepts the connection and stays silent
    Trickle, // the right answer, one byte at a time
    NotJson, // 200 with a web page instead of JSON
};

// The names used on the command line: "404", "500", "never", "trickle", "not-json".
std::optional<FaultMode> faultModeFromName(const QString &name);
QStringList faultModeNames();
