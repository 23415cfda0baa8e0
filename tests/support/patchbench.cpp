/*
 * Connects two fake nodes to a main window and brings the window to the point where a patch can be
 * tested. Fixtures are edited first, then start() serves them, announces the nodes and makes the
 * selections; afterwards patches() tells what a node was sent.
 */
#include "support/patchbench.h"

#include "nmos/nmosclient.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QUrl>

namespace {

QUrl selfUrl(const FakeNode &node)
{
    return QUrl(node.url(QByteArray(nodeApiPath) + "/self"));
}

void pick(QComboBox *combo, const FakeNode &node, const QString &label)
{
    if (label.isEmpty()) {
        PatchBench::typeAddress(combo, node.address());
        return;
    }
    // The dash and the closing bracket delimit the label, so "Cam 1" does not match an entry
    // ending in "-Cam 11)".
    int index = combo->findText(QLatin1Char('-') + label + QLatin1Char(')'),
                                Qt::MatchEndsWith | Qt::MatchCaseSensitive);
    // Endpoints that share a label are listed by it and their ids' ends: the first of them.
    if (index < 0)
        index = combo->findText(QLatin1Char('-') + label + QLatin1String(" ["),
                                Qt::MatchContains | Qt::MatchCaseSensitive);
    if (index < 0)
        qFatal("no entry labelled %s", qPrintable(label));
    combo->setCurrentIndex(index);
}

} // namespace

PatchBench::PatchBench()
    : txNode(QStringLiteral("transmitter-node")), rxNode(QStringLiteral("receiver-node")),
      access(window)
{
}

void PatchBench::start(const QString &txLabel, const QString &rxLabel)
{
    txNode.serve(tx);
    rxNode.serve(rx);
    access.mdnsDeviceFound(QStringLiteral("Studio Tx"), selfUrl(tx));
    access.mdnsDeviceFound(QStringLiteral("Studio Rx"), selfUrl(rx));
    access.settleMerges();
    pick(access.txCombo(), tx, txLabel);
    pick(access.rxCombo(), rx, rxLabel);
    // Cleared last, so that requests caused by listing and picking don't show up in what a test
    // reads afterwards.
    tx.clearRequests();
    rx.clearRequests();
}

void PatchBench::typeAddress(QComboBox *combo, const QString &address)
{
    // Deselects first, because setting the edit text alone would leave the previous entry as the
    // current index.
    combo->setCurrentIndex(-1);
    combo->setEditText(address);
}

QList<QByteArray> PatchBench::patches(const FakeNode &node) const
{
    QList<QByteArray> lines;
    for (const QByteArray &line : node.requestLines()) {
        if (line.startsWith("PATCH "))
            lines.append(line);
    }
    return lines;
}

QString PatchBench::patchError(const FakeNode &node, const QByteArray &path) const
{
    QNetworkAccessManager manager;
    QString error;
    // This sends a real PATCH to the node, so compare its recorded requests before calling it.
    NmosClient::blockingPatch(&manager, QUrl(node.url(path)), {}, nullptr, &error);
    return node.address() + QStringLiteral(": ") + error;
}
