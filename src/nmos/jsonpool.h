#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

// Each distinct JSON value held once, however many records hold it: a plant's receivers
// repeat a few caps, its flows a few sets of attributes and a node's devices one set of
// controls. A value taken from a read page or grain shares that resource's whole parsed
// data; the pooled one is a copy of its own. A value stays while any use holds it.
class JsonPool
{
public:
    // The pooled value equal to this one, one use more; an empty one is not pooled.
    QJsonObject take(const QJsonObject &value);
    QJsonArray take(const QJsonArray &value);
    // One use fewer; the value goes with its last, and then true.
    bool drop(const QJsonObject &value);
    bool drop(const QJsonArray &value);
    int size() const { return uses.size(); }

private:
    QJsonValue take(const QJsonValue &value);
    bool drop(const QJsonValue &value);

    QHash<QJsonValue, int> uses;
};
