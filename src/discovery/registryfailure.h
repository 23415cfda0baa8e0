#pragma once

#include <QNetworkReply>
#include <QString>

#include <optional>

// Why a registry is given up for the next one. Other errors (a 4xx, a document the client
// cannot read) are the client's or the data's and do not move to another registry.
enum class RegistryFailure { Refused, Timeout, ServerError, Unreachable };

// The failure kind of a finished exchange (TimeoutError: no answer within the transfer timeout).
std::optional<RegistryFailure> registryFailureOf(QNetworkReply::NetworkError error, int httpStatus);
// What the registry did, to follow its URL: "refused the connection".
QString registryFailureText(RegistryFailure failure);
