/*
 * Lets the user browse mDNS services and inspect one of them. Browse builds a new service model
 * for the typed type, or for the service enumeration name in Any mode, and shows it through a
 * sorting proxy. Selecting a row fills the attribute table at once and starts a resolver whose
 * addresses arrive later. The text field has two roles: a service type read at the next click, or,
 * in Any mode, a live filter on the proxy.
 */
#include "discovery/browserwindow.h"

#include "discovery/mdnsserver.h"
#include "discovery/servicemodel.h"
#include "mdns/resolver.h"
#include "mdns/service.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString nodeServiceType = QStringLiteral("_nmos-node._tcp.local.");
// The name DNS-SD reserves for asking which service types exist on the network.
const QByteArray allServicesType = "_services._dns-sd._udp.local.";
} // namespace

BrowserWindow::BrowserWindow(QMdnsEngine::AbstractServer *server)
    : server(server ? server : applicationMdnsServer()),
      typeEdit(new QLineEdit(nodeServiceType, this)),
      browseButton(new QPushButton(tr("Browse"), this)), serviceView(new QListView(this)),
      proxyModel(new QSortFilterProxyModel(this)), addressList(new QListWidget(this)),
      attributeTable(new QTableWidget(this))
{
    setWindowTitle(tr("mDNS Browser"));
    resize(640, 480);

    auto *anyBox = new QCheckBox(tr("Any"), this);
    // Named for what drives the window from outside: tests, accessibility tools.
    anyBox->setObjectName(QStringLiteral("anyBox"));
    typeEdit->setObjectName(QStringLiteral("typeEdit"));
    browseButton->setObjectName(QStringLiteral("browseButton"));
    serviceView->setObjectName(QStringLiteral("serviceView"));
    addressList->setObjectName(QStringLiteral("addressList"));
    attributeTable->setObjectName(QStringLiteral("attributeTable"));
    auto *typeRow = new QHBoxLayout;
    typeRow->addWidget(typeEdit, 1);
    typeRow->addWidget(anyBox, 0);
    typeRow->addWidget(browseButton, 0);

    auto *details = new QSplitter(Qt::Vertical);
    details->addWidget(addressList);
    details->addWidget(attributeTable);
    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(serviceView);
    splitter->addWidget(details);
    auto *viewRow = new QHBoxLayout;
    viewRow->addWidget(splitter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(typeRow);
    layout->addLayout(viewRow);

    attributeTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every row is one line of text; without this the view measures all rows on each change,
    // which a flood of thousands of services turns into long stalls.
    serviceView->setUniformItemSizes(true);

    // Connected after the field has its initial text, so building the window runs none of these
    // slots.
    connect(anyBox, &QCheckBox::toggled, this, &BrowserWindow::onToggled);
    connect(browseButton, &QPushButton::clicked, this, &BrowserWindow::onClicked);
    connect(typeEdit, &QLineEdit::textChanged, this, &BrowserWindow::onServiceFilterChanged);
}

// The resolver and the model go before the widgets they fill.
BrowserWindow::~BrowserWindow()
{
    // Child widgets are deleted by the base class only after the members are gone, so the view and
    // the proxy must let go of the model before it is destroyed here.
    delete resolver;
    serviceView->setModel(nullptr);
    proxyModel->setSourceModel(nullptr);
    model.reset();
}

void BrowserWindow::onToggled(bool checked)
{
    if (checked) {
        typeEdit->setText(QString());
    } else {
        // Any mode is still on at this point, so setting the text also makes it the proxy's
        // filter; the next line clears that filter again.
        typeEdit->setText(nodeServiceType);
        proxyModel->setFilterFixedString(QString());
    }
    // Set last, as the text changes above run onServiceFilterChanged() with the previous mode. The
    // model in use stays until the next click on Browse.
    anyMode = checked;
}

void BrowserWindow::onClicked()
{
    if (model) {
        serviceView->setModel(nullptr);
        proxyModel->setSourceModel(nullptr);
        model.reset();
        clearAttributes();
    }
    // In Any mode the field holds a filter, so its text must not be taken for a service type.
    model = std::make_unique<ServiceModel>(server,
                                           anyMode ? allServicesType : typeEdit->text().toUtf8());
    proxyModel->setSourceModel(model.get());
    proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    proxyModel->setDynamicSortFilter(true);
    serviceView->setModel(proxyModel);
    proxyModel->sort(0, Qt::AscendingOrder);
    // The view gets a new selection model with each setModel(), so this connection has to be made
    // anew for every browse.
    connect(serviceView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BrowserWindow::onSelectionChanged);
}

void BrowserWindow::onSelectionChanged(QItemSelection selected, QItemSelection)
{
    addressList->clear();
    clearAttributes();
    // Deleting the previous resolver first keeps its late addresses out of the list of the newly
    // selected service.
    delete resolver;
    resolver = nullptr;
    if (selected.isEmpty())
        return;

    const QModelIndex index = selected.first().topLeft();
    const QMdnsEngine::Service service
        = proxyModel->data(index, Qt::UserRole).value<QMdnsEngine::Service>();

    const QMap<QByteArray, QByteArray> attributes = service.attributes();
    // The table needs its size first: setItem() only places items within the existing rows and
    // columns.
    attributeTable->setRowCount(attributes.size());
    attributeTable->setColumnCount(2);
    attributeTable->setHorizontalHeaderLabels({tr("Key"), tr("Value")});
    attributeTable->horizontalHeader()->setStretchLastSection(true);
    attributeTable->verticalHeader()->hide();
    int row = 0;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it, ++row) {
        attributeTable->setItem(row, 0, new QTableWidgetItem(QString::fromUtf8(it.key())));
        attributeTable->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(it.value())));
    }

    resolver = new QMdnsEngine::Resolver(server, service.hostname(), nullptr, this);
    QListWidget *list = addressList;
    // With the resolver as context the connection ends when it is deleted, and each address is
    // added while the signal is being emitted.
    connect(
        resolver, &QMdnsEngine::Resolver::resolved, resolver,
        [list](const QHostAddress &address) { list->addItem(address.toString()); },
        Qt::DirectConnection);
}

void BrowserWindow::onServiceFilterChanged(QString filter)
{
    if (anyMode)
        proxyModel->setFilterFixedString(filter);
}

void BrowserWindow::clearAttributes()
{
    // clear() removes the items and headers but keeps the table's dimensions, hence the separate
    // column count.
    attributeTable->clear();
    attributeTable->setColumnCount(0);
}
