#pragma once

#include <QMetaType>
#include <QString>

// What one endpoint row shows of its node: whether the node answered with endpoints of the
// row's kind (its light), and the status line.
struct EndpointStatus
{
    bool answering = false;
    QString text;

    bool operator==(const EndpointStatus &other) const
    {
        return answering == other.answering && text == other.text;
    }
};

Q_DECLARE_METATYPE(EndpointStatus)
