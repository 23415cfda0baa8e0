#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

class SchemaValidator;

// The IS-05 state of one sender or receiver with a single RTP leg: staged and active
// parameters, the constraints, and at most one scheduled activation.
class ConnectionEndpoint : public QObject
{
    Q_OBJECT

public:
    enum class Role { Sender, Receiver };

    struct Reply
    {
        int status = 200;
        QJsonObject body; // the staged resource, or an error
    };

    struct Setup
    {
        Role role = Role::Receiver;
        QString id;
        QJsonObject transportParams; // the leg as first staged
        QJsonObject autoValues; // what "auto" resolves to, by parameter
        QJsonObject constraints; // the leg's constraints, by parameter
        bool masterEnable = false; // senders start transmitting
    };

    ConnectionEndpoint(const Setup &setup, const SchemaValidator &validator,
                       QObject *parent = nullptr);

    QString id() const { return setup.id; }
    Role role() const { return setup.role; }
    QJsonObject staged() const;
    QJsonObject active() const { return activeState; }
    QJsonArray constraints() const { return {setup.constraints}; }
    // Counts the activations; an SDP's session version.
    int activationCount() const { return activations; }

    // Applies a PATCH body that conforms to the stage schema. A request that fails changes
    // nothing.
    Reply patch(const QJsonObject &body);

signals:
    void activated();

private:
    Reply stage(const QJsonObject &body, QJsonObject *next) const;
    void activate(const QJsonObject &activation);
    void armSchedule();
    void onScheduledActivation();
    QJsonObject resolved() const;

    Setup setup;
    const SchemaValidator &validator;
    QJsonObject stagedState; // without "activation"
    QJsonObject stagedActivation;
    QJsonObject activeState;
    int activations = 0;
    QTimer scheduled;
    qint64 scheduledAt = 0; // TAI nanoseconds
};
