#pragma once

#include <QNetworkReply>
#include <QString>

#include <optional>

// Why a registry is given up for the next one. Other errors (a 4xx, a document the client
// cannot read) are the client's or the data's and do not move to another registry.
enum class RegistryFailure { Refused, Timeout, ServerError };

// The failure kind of a finished exchange (TimeoutError: no answer within the transfer timeout).
std::optional<RegistryFailure> registryFailureOf(QNetworkReply::NetworkError error, int httpStatus);
QString registryFailureText(RegistryFailure failure);
