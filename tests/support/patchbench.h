#pragma once

#include "app/mainwindow.h"
#include "support/fakenode.h"
#include "support/mainwindowaccess.h"
#include "support/nodefixture.h"

#include <QByteArray>
#include <QList>
#include <QString>

// A transmitter and a receiver node on loopback, serving the node fixtures, and a main window
// whose lists hold their entries: the ground the patch workflows are tested on.
class PatchBench
{
public:
    PatchBench();

    // Serves the fixtures as they are now, lists both nodes as discovered, picks the entries
    // with these labels (an empty label types the node's address instead) and forgets the
    // requests so far. Programming of the nodes after this overrides the fixtures.
    void start(const QString &txLabel, const QString &rxLabel);

    // Replaces the box's selection with a typed address.
    static void typeAddress(QComboBox *combo, const QString &address);

    // "PATCH <path>" of every PATCH the node received, in order.
    QList<QByteArray> patches(const FakeNode &node) const;
    // The error text of a PATCH to this path of the node, as the client reports it
    // ("host:port: cause").
    QString patchError(const FakeNode &node, const QByteArray &path) const;

    NodeFixture txNode;
    NodeFixture rxNode;
    FakeNode tx;
    FakeNode rx;
    MainWindow window;
    MainWindowAccess access;
};
