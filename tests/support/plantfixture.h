#pragma once

#include "nmos/plantsnapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// tests/fixtures/plant.json: a transmitter node and a receiver node in registry form, whose
// receivers are in every state a row can show. "{tx}" and "{rx}" in its URLs stand for the
// nodes' addresses.
class PlantFixture
{
public:
    explicit PlantFixture(const QString &tx = QStringLiteral("127.0.0.1:18080"),
                          const QString &rx = QStringLiteral("127.0.0.1:18081"));

    QJsonArray list(const QString &name) const { return document.value(name).toArray(); }
    void setList(const QString &name, const QJsonArray &resources);
    QJsonObject resource(const QString &list, const QString &label) const;
    QString id(const QString &list, const QString &label) const;
    // The resources of one node (by its label): its own, its devices and their endpoints.
    QJsonObject nodeDocument(const QString &nodeLabel) const;

    // Every resource, replacing whatever the plant held.
    PlantDelta delta() const;

private:
    QJsonObject document;
};
