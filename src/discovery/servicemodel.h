#pragma once

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/service.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

namespace QMdnsEngine {
class AbstractServer;
}

// The services one browse has reported, a row each in order of arrival, known by instance
// name and type (one instance name may be announced under several types). Look-ups are
// indexed, so that an update costs the same with 20 rows or 20,000: the rows carry ascending
// numbers, a service's row is found by binary search on them, and a removal renumbers nothing.
class ServiceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    ServiceModel(QMdnsEngine::AbstractServer *server, const QByteArray &type);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    /// The row of instance \a name of \a type, or -1.
    int findService(const QByteArray &name, const QByteArray &type) const;

private slots:
    void onServiceAdded(QMdnsEngine::Service service);
    void onServiceUpdated(QMdnsEngine::Service service);
    void onServiceRemoved(QMdnsEngine::Service service);

private:
    static QByteArray keyOf(const QMdnsEngine::Service &service);
    static QString textOf(const QMdnsEngine::Service &service);
    int rowOf(const QByteArray &key) const;

    QMdnsEngine::Cache cache;
    QMdnsEngine::Browser browser;
    QList<QMdnsEngine::Service> services;
    // The number of each row, ascending, and of each service by folded full name.
    QVector<quint64> numbers;
    QHash<QByteArray, quint64> numberOf;
    quint64 nextNumber = 0;
};
