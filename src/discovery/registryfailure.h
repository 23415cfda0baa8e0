#pragma once

#include <QNetworkReply>
#include <QString>

#include <optional>

// Why a registry is given up for the next one. Other errors (a 4xx, a document the client
// cannot read) are the client's or the data's and do not move to another registry.
enum class RegistryFailure { Refused, Timeout, ServerError };

// The failure kind of a finished exchange; a timed-out reply is one the caller aborted.
std::optional<RegistryFailure> registryFailureOf(QNetworkReply::NetworkError error, int httpStatus,
                                                 bool timedOut);
QString registryFailureText(RegistryFailure failure);
