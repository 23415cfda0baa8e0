#pragma once

#include "mdns/abstractserver.h"

#include <QDialog>
#include <QItemSelection>

#include <memory>

class QLineEdit;
class QListView;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTableWidget;
class ServiceModel;

namespace QMdnsEngine {
class Resolver;
}

// A diagnostic view of what multicast DNS announces: the services of one type, or of every
// type, with the TXT attributes and addresses of the selected one.
class BrowserWindow : public QDialog
{
    Q_OBJECT

public:
    /// Browses on \a server, by default the application's mDNS server.
    explicit BrowserWindow(QMdnsEngine::AbstractServer *server = nullptr);
    ~BrowserWindow() override;

private slots:
    void onToggled(bool checked);
    void onClicked();
    void onSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void onServiceFilterChanged(QString filter);

private:
    void clearAttributes();

    QMdnsEngine::AbstractServer *server;
    std::unique_ptr<ServiceModel> model;
    QLineEdit *typeEdit;
    QPushButton *browseButton;
    QListView *serviceView;
    QSortFilterProxyModel *proxyModel;
    QListWidget *addressList;
    QTableWidget *attributeTable;
    QMdnsEngine::Resolver *resolver = nullptr;
    bool anyMode = false;
};
