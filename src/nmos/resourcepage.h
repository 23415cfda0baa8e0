#pragma once

#include "nmos/queryresource.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QVector>

// One page of a Query API resource list: a large plant's pages are hundreds of megabytes,
// and building each page's whole QJsonDocument to keep a few fields of each resource took
// most of the listing's time. The text must be strict JSON (RFC 8259) throughout; of each
// resource only the fields queryResourceFieldNames() names are made Qt values.
struct ResourcePage
{
    // False when the text is not JSON or not an array: nothing else is then set.
    bool isArray = false;
    int size = 0;
    // The entries with an object and a non-empty string id, in the page's order, and those ids.
    QVector<QJsonObject> resources;
    QVector<QString> ids;
    int unreadable = 0;
};

ResourcePage readResourcePage(const QByteArray &text, QueryResourceType type);
