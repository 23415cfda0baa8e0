#pragma once

#include "mdns/browser.h"
#include "mdns/cache.h"
#include "mdns/service.h"

#include <QAbstractListModel>
#include <QList>

namespace QMdnsEngine {
class AbstractServer;
}

// The services one browse has reported, a row each in order of arrival. A row is known by
// its instance name alone.
class ServiceModel : public QAbstractListModel
{
    Q_OBJECT

public:
    ServiceModel(QMdnsEngine::AbstractServer *server, const QByteArray &type);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    int findService(const QByteArray &name) const;

private slots:
    void onServiceAdded(QMdnsEngine::Service service);
    void onServiceUpdated(QMdnsEngine::Service service);
    void onServiceRemoved(QMdnsEngine::Service service);

private:
    QMdnsEngine::Cache cache;
    QMdnsEngine::Browser browser;
    QList<QMdnsEngine::Service> services;
};
