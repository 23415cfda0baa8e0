/*
 * Drives a real BrowserWindow against services that a ZeroconfPeer announces and checks what its
 * view, table and list show. initTestCase() starts the peer and registers four services, two of
 * each type, which stay announced for the whole run. The tests then build their own windows, and
 * those that browse click the button and poll until the expected rows arrive. The expected row
 * counts rest on that shared set, so a test that registers a further service has to withdraw it
 * again.
 */
#include "discovery/browserwindow.h"

#include "discovery/servicemodel.h"
#include "mdns/service.h"
#include "support/zeroconfpeer.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {
const QString nodeType = QStringLiteral("_nmos-node._tcp.local.");
const QString httpType = QStringLiteral("_http._tcp.local.");
// Upper limit for each wait on the network; the QTRY macros go on as soon as their condition
// holds.
constexpr int discoveryTimeoutMs = 20000;
} // namespace

// Services are announced by python3-zeroconf inside the test's private network namespace.
class tst_BrowserWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() before the other slots, and those in the order they are
    // declared.
    void initTestCase();
    void emptyUntilBrowse();
    void browseListsNodesSortedCaseInsensitively();
    void anyModeAndItsFilter();
    void typingOutsideAnyModeNeverFilters();
    void selectionShowsAttributesAndAddresses();
    void serviceWithoutAttributes();
    void updateAndRemovalFollowTheNetwork();

private:
    static QStringList rows(BrowserWindow &window);
    // Finds the checkbox by its type, so a second QCheckBox in the window would make the result
    // ambiguous.
    static QCheckBox *anyBox(BrowserWindow &window) { return window.findChild<QCheckBox *>(); }
    static void select(BrowserWindow &window, const QString &text);
    static QStringList headerLabels(QTableWidget *table);

    // Held by the test object so that the announcements outlast each window.
    std::unique_ptr<ZeroconfPeer> peer;
};

void tst_BrowserWindow::initTestCase()
{
    peer = std::make_unique<ZeroconfPeer>();
    QVERIFY2(peer->start(), qPrintable(peer->errors()));
    QVERIFY(peer->registerService("beta", nodeType, 8081, {{"api_ver", "v1.3"}, {"pri", "100"}}));
    QVERIFY(peer->registerService("Alpha", nodeType, 8082,
                                  {{"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}}));
    QVERIFY(peer->registerService("printer", httpType, 631, {{"path", "/ipp"}}));
    QVERIFY(peer->registerService("bare", httpType, 80, {}));
}

// Reads the texts through the view's model, so rows hidden by the filter are left out and the
// order is the one the view shows. Before the first browse the view has no model, which gives an
// empty list.
QStringList tst_BrowserWindow::rows(BrowserWindow &window)
{
    QStringList texts;
    QAbstractItemModel *model = window.serviceView->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// Selects the row whose text is exactly the given one, replacing any earlier selection. The window
// must have browsed and the row must have arrived before the call, as nothing here waits.
void tst_BrowserWindow::select(BrowserWindow &window, const QString &text)
{
    QAbstractItemModel *model = window.serviceView->model();
    const QModelIndexList matches
        = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    QVERIFY2(!matches.isEmpty(), qPrintable(text));
    window.serviceView->selectionModel()->select(matches.first(),
                                                 QItemSelectionModel::ClearAndSelect);
}

QStringList tst_BrowserWindow::headerLabels(QTableWidget *table)
{
    QStringList labels;
    for (int column = 0; column < table->columnCount(); ++column)
        labels.append(table->horizontalHeaderItem(column)->text());
    return labels;
}

void tst_BrowserWindow::emptyUntilBrowse()
{
    BrowserWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("mDNS Browser"));
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(window.typeEdit->text(), nodeType);
    QCOMPARE(window.browseButton->text(), QStringLiteral("Browse"));
    QCOMPARE(anyBox(window)->text(), QStringLiteral("Any"));
    // The view gets its model with a browse, which is why rows() tests for null.
    QVERIFY(!window.serviceView->model());
    QCOMPARE(window.attributeTable->columnCount(), 0);
    QCOMPARE(window.attributeTable->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(window.addressList->count(), 0);
}

void tst_BrowserWindow::browseListsNodesSortedCaseInsensitively()
{
    BrowserWindow window;
    window.browseButton->click();
    const QStringList expected {"Alpha (_nmos-node._tcp.local.)", "beta (_nmos-node._tcp.local.)"};
    // Polling on the whole list waits for both nodes and checks their order in one step. beta was
    // registered before Alpha, so the order of registration would not pass.
    QTRY_COMPARE_WITH_TIMEOUT(rows(window), expected, discoveryTimeoutMs);
}

void tst_BrowserWindow::anyModeAndItsFilter()
{
    BrowserWindow window;
    anyBox(window)->setChecked(true);
    // Ticking Any empties the edit, which then holds a filter instead of a service type.
    QCOMPARE(window.typeEdit->text(), QString());
    window.browseButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(rows(window).size() >= 4, discoveryTimeoutMs);
    QVERIFY(rows(window).contains("printer (_http._tcp.local.)"));
    QVERIFY(rows(window).contains("beta (_nmos-node._tcp.local.)"));
    // Kept to compare identity further down: unticking Any must leave the current model in place
    // rather than start a new browse.
    const ServiceModel *browsed = window.model.get();

    // The filter works on the row text: "_http" occurs in the two _http._tcp rows and leaves out
    // Alpha and beta. No wait is needed, since the rows are already there and filtering is
    // immediate.
    QTest::keyClicks(window.typeEdit, "_http");
    QCOMPARE(rows(window),
             QStringList({"bare (_http._tcp.local.)", "printer (_http._tcp.local.)"}));
    // Matching is case sensitive, so "_HTTP" fits no row.
    window.typeEdit->setText("_HTTP");
    QVERIFY(rows(window).isEmpty());

    // Unticking restores the node type in the edit and drops the filter, so all the rows found
    // before are back.
    anyBox(window)->setChecked(false);
    QCOMPARE(window.typeEdit->text(), nodeType);
    QVERIFY(rows(window).size() >= 4);
    QCOMPARE(window.model.get(), browsed);
}

void tst_BrowserWindow::typingOutsideAnyModeNeverFilters()
{
    BrowserWindow window;
    window.browseButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(rows(window).size(), 2, discoveryTimeoutMs);
    // Without Any the edit names the type for the next browse. As a filter "beta" would leave one
    // row, so two rows show that it is not applied.
    window.typeEdit->setText("beta");
    QCOMPARE(rows(window).size(), 2);
}

void tst_BrowserWindow::selectionShowsAttributesAndAddresses()
{
    BrowserWindow window;
    window.browseButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(rows(window).size(), 2, discoveryTimeoutMs);

    select(window, "Alpha (_nmos-node._tcp.local.)");
    QTableWidget *table = window.attributeTable;
    // The table is filled while the selection changes, so it can be checked without waiting. Its
    // rows are ordered by key.
    QCOMPARE(headerLabels(table), QStringList({"Key", "Value"}));
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("api_proto"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("http"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("api_ver"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("v1.2,v1.3"));
    // Addresses are resolved over the network after the selection, unlike the attributes, hence
    // the wait.
    QTRY_VERIFY_WITH_TIMEOUT(window.addressList->count() >= 1, discoveryTimeoutMs);
    QCOMPARE(window.addressList->item(0)->text(), QStringLiteral("127.0.0.1"));

    select(window, "beta (_nmos-node._tcp.local.)");
    QCOMPARE(table->rowCount(), 2);
    // Both nodes have two attributes, so the row count alone cannot show the switch; the second
    // key changes from api_ver to pri.
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("pri"));
    // With nothing selected the table loses its columns too, as in a window that has not browsed.
    window.serviceView->selectionModel()->clearSelection();
    QCOMPARE(table->columnCount(), 0);
    QCOMPARE(window.addressList->count(), 0);
}

void tst_BrowserWindow::serviceWithoutAttributes()
{
    BrowserWindow window;
    window.typeEdit->setText(httpType);
    window.browseButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(rows(window).size(), 2, discoveryTimeoutMs);
    select(window, "bare (_http._tcp.local.)");
    // A selected service without attributes still gets the two headers, which sets it apart from
    // no selection, where the column count is zero.
    QCOMPARE(headerLabels(window.attributeTable), QStringList({"Key", "Value"}));
    QCOMPARE(window.attributeTable->rowCount(), 0);
}

void tst_BrowserWindow::updateAndRemovalFollowTheNetwork()
{
    QVERIFY(peer->registerService("gamma", nodeType, 8083, {{"api_ver", "v1.2"}}));
    BrowserWindow window;
    window.browseButton->click();
    // Alpha and beta from initTestCase() plus gamma make three.
    QTRY_COMPARE_WITH_TIMEOUT(rows(window).size(), 3, discoveryTimeoutMs);
    const int row = window.model->findService("gamma");
    QVERIFY(row >= 0);

    QVERIFY(peer->updateService("gamma", nodeType, 8083, {{"api_ver", "v1.3"}}));
    // The macro evaluates the whole expression again on each poll, so it reads fresh data from the
    // same row until the new attribute value arrives.
    QTRY_COMPARE_WITH_TIMEOUT(window.model->data(window.model->index(row), Qt::UserRole)
                                  .value<QMdnsEngine::Service>()
                                  .attributes()
                                  .value("api_ver"),
                              QByteArray("v1.3"), discoveryTimeoutMs);

    QVERIFY(peer->unregisterService("gamma", nodeType));
    // findService() gives -1 once the name is gone; the view is then back to the two shared nodes.
    QTRY_COMPARE_WITH_TIMEOUT(window.model->findService("gamma"), -1, discoveryTimeoutMs);
    QCOMPARE(rows(window).size(), 2);
}

QTEST_MAIN(tst_BrowserWindow)
#include "tst_browserwindow.moc"
