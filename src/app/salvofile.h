#pragma once

#include "app/salvo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Salvos as a JSON document, the form they are exported, imported and stored in:
// {"version": 1, "salvos": [{"name": ..., "routes": [{"receiver_id": ..., "receiver_label":
// ..., "sender_id": <id or null>, "sender_label": ...}]}]}.
namespace SalvoFile {

inline constexpr int version = 1;

QByteArray write(const QList<Salvo> &salvos);

struct ReadResult
{
    QList<Salvo> salvos;
    // Empty when the document was read; otherwise nothing of it is taken.
    QString error;
    int errorLine = 0;

    bool ok() const { return error.isEmpty(); }
    // "Line 7: ..." for the operator.
    QString errorText() const;
};

ReadResult read(const QByteArray &document);

} // namespace SalvoFile
