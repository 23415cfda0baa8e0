/*
 * Gives tests typed access to the main window's parts and lets them skip its waiting times.
 * Lookups go through part(), which ends the program when a name is missing, so the accessors do
 * not return null. The timer helpers make a timeout happen at once, whereas settleMerges() really
 * waits, running the event loop until the merges are done.
 */
#pragma once

#include "app/devicelists.h"
#include "app/mainwindow.h"
#include "app/manualdevicestore.h"
#include "app/nodemerge.h"
#include "nmos/nmosclient.h"
#include "widgets/lightindicator.h"
#include "widgets/productadrotator.h"

#include <QComboBox>
#include <QFrame>
#include <QMetaObject>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

// The main window's parts as the tests reach them: by object name, the way tools driving the
// window do.
struct MainWindowAccess
{
    explicit MainWindowAccess(MainWindow &window) : w(window) { }

    QComboBox *txCombo() const { return part<QComboBox>("txCombo"); }
    QComboBox *rxCombo() const { return part<QComboBox>("rxCombo"); }
    LightIndicator *txLight() const { return part<LightIndicator>("txLight"); }
    LightIndicator *rxLight() const { return part<LightIndicator>("rxLight"); }
    QPushButton *txSdpButton() const { return part<QPushButton>("txSdpButton"); }
    QPushButton *rxSdpButton() const { return part<QPushButton>("rxSdpButton"); }
    QPushButton *connectButton() const { return part<QPushButton>("connectButton"); }
    QPushButton *disconnectButton() const { return part<QPushButton>("disconnectButton"); }
    QPushButton *aboutButton() const { return part<QPushButton>("aboutButton"); }
    QPushButton *addDeviceButton() const { return part<QPushButton>("addDeviceButton"); }
    QPushButton *removeDeviceButton() const { return part<QPushButton>("removeDeviceButton"); }
    QSettings *settings() const { return part<QSettings>("settings"); }
    ManualDeviceStore *manualDeviceStore() const
    {
        return part<ManualDeviceStore>("manualDevices");
    }
    const QList<ManualDevice> &manualDevices() const { return manualDeviceStore()->devices(); }
    DeviceLists *deviceLists() const { return part<DeviceLists>("deviceLists"); }
    NodeMerge *nodeMerge() const { return part<NodeMerge>("nodeMerge"); }
    QFrame *aboutPanel() const { return part<QFrame>("aboutPanel"); }
    ProductAdRotator *adRotator() const { return part<ProductAdRotator>("adRotator"); }
    QTimer *aboutHideTimer() const { return part<QTimer>("aboutHideTimer"); }

    void expireAboutHideTimer() const { expire(aboutHideTimer()); }
    void expireManualDeviceProbeTimer() const { expire(part<QTimer>("manualDeviceProbeTimer")); }
    // The box texts have been still long enough: the checks they wait for run now.
    void settleChecks() const
    {
        for (const char *name : {"txCheckTimer", "rxCheckTimer"}) {
            QTimer *timer = part<QTimer>(name);
            // A timer that is not running has no check pending, and expiring it would start one
            // that no change of text asked for.
            if (timer->isActive())
                expire(timer);
        }
    }
    // Every merge asked for has reached the lists.
    void settleMerges() const
    {
        NodeMerge *merge = nodeMerge();
        if (!QTest::qWaitFor([merge] { return merge->isIdle(); },
                             3 * NmosClient::transferTimeoutMs))
            qFatal("the merges did not end");
    }
    // Discovery has found this node.
    void mdnsDeviceFound(const QString &serviceName, const QUrl &url) const
    {
        // Goes straight to the merge, with no multicast DNS involved. A test that looks at the
        // lists afterwards calls settleMerges() first.
        nodeMerge()->mergeDiscovered(serviceName, url);
    }

private:
    // Held by reference, so the window has to outlive this object.
    MainWindow &w;

    template <typename Part> Part *part(const char *name) const
    {
        Part *found = w.findChild<Part *>(QLatin1String(name));
        if (!found)
            qFatal("the main window has no part named %s", name);
        return found;
    }

    // A single-shot timer running out: it stops, then times out.
    static void expire(QTimer *timer)
    {
        // Stopping comes first, so that slots see an inactive timer, as after a real single shot,
        // and it cannot fire a second time. The signal is invoked by name because QTimer keeps
        // timeout() private to itself, and directly, so that it is emitted before this function
        // returns.
        timer->stop();
        QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
    }
};
