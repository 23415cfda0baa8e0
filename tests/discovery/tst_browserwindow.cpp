/*
 * Drives the mDNS browser window through its own widgets while a fake server hands it messages
 * in-process. A typical test builds a window on the shared server, sets the type field or the Any
 * box, clicks Browse, delivers the announcements and then reads the list, the attribute table and
 * the address list. Browse has to come before the list is read, because the view has no model
 * until then. Rows are read through the view's sorting proxy, as a user sees them, while model()
 * reaches the services behind it. The library's clock is manual, so records expire when a test
 * advances it.
 */
#include "discovery/browserwindow.h"

#include "discovery/servicemodel.h"
#include "mdns/fakeserver.h"
#include "mdns/service.h"
#include "mdns/timer.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QtTest>

namespace {
// Also the text that the type field holds in a new window and gets back when Any is switched off.
const QString nodeType = QStringLiteral("_nmos-node._tcp.local.");
const QString httpType = QStringLiteral("_http._tcp.local.");

// The PTR, SRV and TXT of a service, and the PTR that names its type, as its responder
// announces them.
QMdnsEngine::Message announce(const QString &name, const QString &type, quint16 port,
                              const QMap<QByteArray, QByteArray> &txt, quint32 ttl = 4500)
{
    // For "beta" and the node type this gives "beta._nmos-node._tcp.local.".
    const QByteArray instance = name.toUtf8() + '.' + type.toUtf8();
    // ttl goes to the service's own PTR and to no other record here; 0 turns the message into a
    // goodbye. The SRV target is the name plus ".local.", so an address for service "Alpha" has to
    // be sent for "Alpha.local.".
    return records::response({records::ptr(QMdnsEngine::ServiceTypeEnumeration, type.toUtf8()),
                              records::ptr(type.toUtf8(), instance, ttl),
                              records::srv(instance, name.toUtf8() + ".local.", port),
                              records::txt(instance, txt)});
}
} // namespace

// Services come from the fake mDNS server, announced again after each browse as responders
// answer a browser's first query.
class tst_BrowserWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void emptyUntilBrowse();
    void browseListsNodesSortedCaseInsensitively();
    void anyModeAndItsFilter();
    void typingOutsideAnyModeNeverFilters();
    void selectionShowsAttributesAndAddresses();
    void serviceWithoutAttributes();
    void updateAndRemovalFollowTheNetwork();

private:
    void announceAll();
    static QStringList rows(BrowserWindow &window);
    // The window's parts, found by their object names.
    template <typename Part> static Part *part(BrowserWindow &window, const char *name)
    {
        // Both the class and the object name must match. A miss ends the program through qFatal,
        // so callers use the result without a null check.
        Part *found = window.findChild<Part *>(QLatin1String(name));
        if (!found)
            qFatal("the browser window has no part named %s", name);
        return found;
    }
    static QCheckBox *anyBox(BrowserWindow &window) { return part<QCheckBox>(window, "anyBox"); }
    static QLineEdit *typeEdit(BrowserWindow &window)
    {
        return part<QLineEdit>(window, "typeEdit");
    }
    static QPushButton *browseButton(BrowserWindow &window)
    {
        return part<QPushButton>(window, "browseButton");
    }
    static QListView *serviceView(BrowserWindow &window)
    {
        return part<QListView>(window, "serviceView");
    }
    static QListWidget *addressList(BrowserWindow &window)
    {
        return part<QListWidget>(window, "addressList");
    }
    static QTableWidget *attributeTable(BrowserWindow &window)
    {
        return part<QTableWidget>(window, "attributeTable");
    }
    // The services browsed, behind the view's sorting proxy.
    static ServiceModel *model(BrowserWindow &window)
    {
        // Null before Browse, when the view has no model yet; qobject_cast passes the null on.
        auto *proxy = qobject_cast<QSortFilterProxyModel *>(serviceView(window)->model());
        return proxy ? qobject_cast<ServiceModel *>(proxy->sourceModel()) : nullptr;
    }
    static void select(BrowserWindow &window, const QString &text);
    static QStringList headerLabels(QTableWidget *table);

    // Shared by the tests in this class, while each test builds its own window. As a member it
    // outlives those windows.
    FakeServer server;
};

void tst_BrowserWindow::initTestCase()
{
    // The library's timers now move by Timer::advance and not by real time, so a goodbye takes
    // effect exactly when a test says so.
    QMdnsEngine::Timer::setManualClock(true);
}

// Two services of each type. "beta" comes before "Alpha" and "printer" before "bare", so a list
// that kept the order of arrival would fail the sorted comparisons.
void tst_BrowserWindow::announceAll()
{
    server.deliver(announce("beta", nodeType, 8081, {{"api_ver", "v1.3"}, {"pri", "100"}}));
    server.deliver(
        announce("Alpha", nodeType, 8082, {{"api_proto", "http"}, {"api_ver", "v1.2,v1.3"}}));
    server.deliver(announce("printer", httpType, 631, {{"path", "/ipp"}}));
    server.deliver(announce("bare", httpType, 80, {}));
}

// Returns the display texts in proxy order, sorted and filtered. Without a model the loop does not
// start and the list is empty.
QStringList tst_BrowserWindow::rows(BrowserWindow &window)
{
    QStringList texts;
    QAbstractItemModel *model = serviceView(window)->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

// Selects by the full row text, such as "bare (_http._tcp.local.)", since row numbers shift with
// sorting. ClearAndSelect drops the previous row, and going through the selection model raises the
// same change signal as a click.
void tst_BrowserWindow::select(BrowserWindow &window, const QString &text)
{
    QAbstractItemModel *model = serviceView(window)->model();
    const QModelIndexList matches
        = model->match(model->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    QVERIFY2(!matches.isEmpty(), qPrintable(text));
    serviceView(window)->selectionModel()->select(matches.first(),
                                                  QItemSelectionModel::ClearAndSelect);
}

// Each column must have a header item, as horizontalHeaderItem returns null for one that was never
// set. With no columns the list is empty.
QStringList tst_BrowserWindow::headerLabels(QTableWidget *table)
{
    QStringList labels;
    for (int column = 0; column < table->columnCount(); ++column)
        labels.append(table->horizontalHeaderItem(column)->text());
    return labels;
}

void tst_BrowserWindow::emptyUntilBrowse()
{
    BrowserWindow window(&server);
    QCOMPARE(window.windowTitle(), QStringLiteral("mDNS Browser"));
    QCOMPARE(window.size(), QSize(640, 480));
    QCOMPARE(typeEdit(window)->text(), nodeType);
    QCOMPARE(browseButton(window)->text(), QStringLiteral("Browse"));
    QCOMPARE(anyBox(window)->text(), QStringLiteral("Any"));
    // rows() and model() allow for this missing model.
    QVERIFY(!serviceView(window)->model());
    QCOMPARE(attributeTable(window)->columnCount(), 0);
    QCOMPARE(attributeTable(window)->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(addressList(window)->count(), 0);
}

// announceAll also delivers two HTTP services. The list must leave them out, because the type
// field still holds the node type.
void tst_BrowserWindow::browseListsNodesSortedCaseInsensitively()
{
    BrowserWindow window(&server);
    browseButton(window)->click();
    announceAll();
    const QStringList expected {"Alpha (_nmos-node._tcp.local.)", "beta (_nmos-node._tcp.local.)"};
    QCOMPARE(rows(window), expected);
}

void tst_BrowserWindow::anyModeAndItsFilter()
{
    BrowserWindow window(&server);
    anyBox(window)->setChecked(true);
    // Checking Any empties the field: from here on it holds a filter and no longer the type to
    // browse for.
    QCOMPARE(typeEdit(window)->text(), QString());
    browseButton(window)->click();
    announceAll();
    QCOMPARE(rows(window).size(), 4);
    QVERIFY(rows(window).contains("printer (_http._tcp.local.)"));
    QVERIFY(rows(window).contains("beta (_nmos-node._tcp.local.)"));
    // Kept to show at the end that neither the filter nor unchecking Any has replaced the model.
    const ServiceModel *browsed = model(window);

    // The list narrows while typing, without another click on Browse.
    QTest::keyClicks(typeEdit(window), "_http");
    QCOMPARE(rows(window),
             QStringList({"bare (_http._tcp.local.)", "printer (_http._tcp.local.)"}));
    // The filter heeds case although the sorting does not, so this matches none of the four rows.
    typeEdit(window)->setText("_HTTP");
    QVERIFY(rows(window).isEmpty());

    // Unchecking puts the node type back into the field and lifts the filter, but starts no new
    // browse: the four services of both types stay until Browse is clicked again.
    anyBox(window)->setChecked(false);
    QCOMPARE(typeEdit(window)->text(), nodeType);
    QCOMPARE(rows(window).size(), 4);
    QCOMPARE(model(window), browsed);
}

void tst_BrowserWindow::typingOutsideAnyModeNeverFilters()
{
    BrowserWindow window(&server);
    browseButton(window)->click();
    announceAll();
    QCOMPARE(rows(window).size(), 2);
    // As a filter this text would leave one row, so two rows show that the field merely names the
    // next type to browse for.
    typeEdit(window)->setText("beta");
    QCOMPARE(rows(window).size(), 2);
}

void tst_BrowserWindow::selectionShowsAttributesAndAddresses()
{
    BrowserWindow window(&server);
    browseButton(window)->click();
    announceAll();
    QCOMPARE(rows(window).size(), 2);

    select(window, "Alpha (_nmos-node._tcp.local.)");
    // The same table serves each selection, so the pointer stays good for the whole test.
    QTableWidget *table = attributeTable(window);
    QCOMPARE(headerLabels(table), QStringList({"Key", "Value"}));
    QVERIFY(table->verticalHeader()->isHidden());
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("api_proto"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("http"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("api_ver"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("v1.2,v1.3"));
    // The address arrives after the selection and must show up without selecting again. Its host
    // is the SRV target that announce() built for Alpha.
    server.deliver(records::response({records::address("Alpha.local.", "192.0.2.8")}));
    QCOMPARE(addressList(window)->count(), 1);
    QCOMPARE(addressList(window)->item(0)->text(), QStringLiteral("192.0.2.8"));

    // Beta's attributes replace Alpha's instead of joining them: still two rows, now "api_ver" and
    // "pri".
    select(window, "beta (_nmos-node._tcp.local.)");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("pri"));
    // With nothing selected the table loses its columns too, which returns it to the state of a
    // new window.
    serviceView(window)->selectionModel()->clearSelection();
    QCOMPARE(table->columnCount(), 0);
    QCOMPARE(addressList(window)->count(), 0);
}

// A selected service without attributes shows the two headers and no rows, which sets it apart
// from no selection, where there are no columns either.
void tst_BrowserWindow::serviceWithoutAttributes()
{
    BrowserWindow window(&server);
    // Browse reads the field when clicked, so the type has to be set first.
    typeEdit(window)->setText(httpType);
    browseButton(window)->click();
    announceAll();
    QCOMPARE(rows(window).size(), 2);
    select(window, "bare (_http._tcp.local.)");
    QCOMPARE(headerLabels(attributeTable(window)), QStringList({"Key", "Value"}));
    QCOMPARE(attributeTable(window)->rowCount(), 0);
}

void tst_BrowserWindow::updateAndRemovalFollowTheNetwork()
{
    BrowserWindow window(&server);
    browseButton(window)->click();
    announceAll();
    server.deliver(announce("gamma", nodeType, 8083, {{"api_ver", "v1.2"}}));
    QCOMPARE(rows(window).size(), 3);
    // A row of the source model, not of the sorted view, so it may be used with model(window) but
    // not with the view's indexes.
    const int row = model(window)->findService("gamma", nodeType.toUtf8());
    QVERIFY(row >= 0);

    // The same name and type with a new TXT updates the service in place. No row is added, so the
    // row found above still points at gamma.
    server.deliver(announce("gamma", nodeType, 8083, {{"api_ver", "v1.3"}}));
    QCOMPARE(model(window)
                 ->data(model(window)->index(row), Qt::UserRole)
                 .value<QMdnsEngine::Service>()
                 .attributes()
                 .value("api_ver"),
             QByteArray("v1.3"));

    // RFC 6762 section 10.1: a goodbye takes effect one second later.
    server.deliver(announce("gamma", nodeType, 8083, {{"api_ver", "v1.3"}}, 0));
    // The clock is manual, so without this step the goodbye would stay pending and gamma would
    // remain listed.
    QMdnsEngine::Timer::advance(1000);
    QCOMPARE(model(window)->findService("gamma", nodeType.toUtf8()), -1);
    QCOMPARE(rows(window).size(), 2);
}

QTEST_MAIN(tst_BrowserWindow)
#include "tst_browserwindow.moc"
