/*
 * Shows the services a browser reports as list rows. The browser's signals drive the three slots,
 * which keep the parallel containers in step: numbers[i] belongs to services[i], and numberOf
 * leads from a service's key to that same number. Each look-up goes from key to number to row.
 */
#include "discovery/servicemodel.h"

#include "mdns/dns.h"

#include <algorithm>

// The cache is declared before the browser, so it exists when the browser is built and outlives
// it.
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
        return textOf(service);
    case Qt::UserRole:
        return QVariant::fromValue(service);
    default:
        return {};
    }
}

// Goes through the same key as the stored services; the added dot makes "_http._tcp" and
// "_http._tcp." find the same row.
int ServiceModel::findService(const QByteArray &name, const QByteArray &type) const
{
    QMdnsEngine::Service service;
    service.setName(name);
    service.setType(type.endsWith('.') ? type : type + '.');
    return rowOf(keyOf(service));
}

QByteArray ServiceModel::keyOf(const QMdnsEngine::Service &service)
{
    return QMdnsEngine::foldName(service.fullName());
}

QString ServiceModel::textOf(const QMdnsEngine::Service &service)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(service.name()),
                                         QString::fromUtf8(service.type()));
}

int ServiceModel::rowOf(const QByteArray &key) const
{
    const auto number = numberOf.constFind(key);
    if (number == numberOf.constEnd())
        return -1;
    // Numbers are handed out ascending and only appended, so the list stays sorted. With rows 0,
    // 1, 2 numbered 0, 1, 2, removing row 1 leaves 0, 2, and number 2 is then found at row 1.
    return int(std::lower_bound(numbers.cbegin(), numbers.cend(), *number) - numbers.cbegin());
}

void ServiceModel::onServiceAdded(QMdnsEngine::Service service)
{
    const QByteArray key = keyOf(service);
    // A second arrival under a known key becomes an update, so that no key ever has two rows.
    if (numberOf.contains(key)) {
        onServiceUpdated(service);
        return;
    }
    beginInsertRows(QModelIndex(), services.size(), services.size());
    numberOf.insert(key, nextNumber);
    numbers.append(nextNumber++);
    services.append(service);
    endInsertRows();
}

void ServiceModel::onServiceUpdated(QMdnsEngine::Service service)
{
    const int row = rowOf(keyOf(service));
    if (row < 0)
        return;
    // Compared before the old service is overwritten on the next line.
    const bool sameText = textOf(services.at(row)) == textOf(service);
    services[row] = service;
    // A sorting proxy moves the row only when its text changed.
    if (sameText)
        emit dataChanged(index(row), index(row), {Qt::UserRole});
    else
        emit dataChanged(index(row), index(row));
}

void ServiceModel::onServiceRemoved(QMdnsEngine::Service service)
{
    const QByteArray key = keyOf(service);
    // The row has to be found while the key still has its number.
    const int row = rowOf(key);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    numberOf.remove(key);
    numbers.remove(row);
    services.removeAt(row);
    endRemoveRows();
}
