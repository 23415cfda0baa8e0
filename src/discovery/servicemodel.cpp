#include "discovery/servicemodel.h"

ServiceModel::ServiceModel(QMdnsEngine::AbstractServer *server, const QByteArray &type)
    : browser(server, type, &cache, this)
{
    connect(&browser, &QMdnsEngine::Browser::serviceAdded, this, &ServiceModel::onServiceAdded);
    connect(&browser, &QMdnsEngine::Browser::serviceUpdated, this, &ServiceModel::onServiceUpdated);
    connect(&browser, &QMdnsEngine::Browser::serviceRemoved, this, &ServiceModel::onServiceRemoved);
}

int ServiceModel::rowCount(const QModelIndex &) const
{
    return services.size();
}

QVariant ServiceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= services.size())
        return {};
    const QMdnsEngine::Service &service = services.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(service.name()),
                                             QString::fromUtf8(service.type()));
    case Qt::UserRole:
        return QVariant::fromValue(service);
    default:
        return {};
    }
}

int ServiceModel::findService(const QByteArray &name) const
{
    for (int row = 0; row < services.size(); ++row) {
        if (services.at(row).name() == name)
            return row;
    }
    return -1;
}

void ServiceModel::onServiceAdded(QMdnsEngine::Service service)
{
    beginInsertRows(QModelIndex(), services.size(), services.size());
    services.append(service);
    endInsertRows();
}

void ServiceModel::onServiceUpdated(QMdnsEngine::Service service)
{
    const int row = findService(service.name());
    if (row < 0)
        return;
    services[row] = service;
    emit dataChanged(index(row), index(row));
}

void ServiceModel::onServiceRemoved(QMdnsEngine::Service service)
{
    const int row = findService(service.name());
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    services.removeAt(row);
    endRemoveRows();
}
