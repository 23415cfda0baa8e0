#pragma once

#include <QByteArray>
#include <QString>

// Whether a body fetched from a manifest URL is an SDP file (RFC 4566 section 5) that may be
// handed to a receiver: it starts with "v=0", every line (ended by CRLF or LF) reads
// <type>=<value> with a one-letter type, it is UTF-8 without control characters, and it fits
// the SDP size limit. Returns an empty text for an SDP, else what is wrong with the body.
QString sdpProblem(const QByteArray &body);
