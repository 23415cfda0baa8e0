#pragma once

#include "nmos/plantsource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QTimer;

// The plant as the nodes found without a registry tell it: each node's Node API lists
// (self, devices, flows, senders, receivers), read at a bounded pace. At most maxReads nodes
// are read at once, each at most once per periodMs, unless it announced a change or was just
// patched, which has it read at once; while the reads are held, only those. A node that stops
// answering keeps its records, marked with the cause; one no longer listed leaves.
class NodePlantSource : public PlantSource
{
    Q_OBJECT

public:
    static constexpr int maxReads = 8;
    static constexpr int periodMs = 10000;
    static constexpr int tickMs = 1000;

    // The node addresses to read, asked for at every tick.
    using Addresses = std::function<QStringList()>;
    explicit NodePlantSource(Addresses addresses, QObject *parent = nullptr);

    const PlantSnapshot &snapshot() const override { return records; }
    void patched(const QSet<QString> &nodeIds) override;
    void holdReads() override;
    void releaseReads() override;
    // The node's announced ver_snd or ver_rcv changed.
    void nodeChanged(const QString &address);
    // Reads due now start at once rather than at the next tick.
    void tick();

private:
    struct Node
    {
        QString nodeId; // from its /self, once read
        QElapsedTimer lastRead; // invalid until a read started
        bool reading = false;
        bool readAgain = false; // a change was told while it was read
    };
    struct Read;

    void startRead(const QString &address);
    void readLists(const QString &address, const std::shared_ptr<Read> &read);
    void finishRead(const QString &address, const Read &read);
    void apply(const PlantDelta &delta);

    Addresses addresses;
    QNetworkAccessManager *manager;
    QTimer *timer;
    QHash<QString, Node> nodes;
    QStringList urgent;
    int reads = 0;
    int holds = 0;
    PlantSnapshot records;
};
