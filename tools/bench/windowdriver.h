#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>

class ElidedLabel;
class QComboBox;
class QPushButton;
class QWidget;

// Drives the main window as an operator would, through its public widgets: the two device
// lists, their edit texts and the Connect button; notes when each entry appears and answers
// every message box.
class WindowDriver : public QObject
{
    Q_OBJECT

public:
    explicit WindowDriver(QWidget *window);

    // False when the window lacks a widget the driver needs.
    bool isValid() const { return txCombo && rxCombo && connectButton; }
    int listed() const;
    // Entries of the node of this label listed so far, in both lists.
    int listedOf(const QString &node) const { return perNode.value(node); }
    // Entry text -> when it was first listed (microseconds since the epoch).
    const QHash<QString, qint64> &entryTimes() const { return firstListed; }
    qint64 lastEntryUs() const { return lastEntry; }
    // When the last entry new to its list appeared (microseconds since the epoch): a sender
    // and a receiver may read the same, so entryTimes() may miss the last one.
    qint64 lastNewEntryUs() const { return lastNewEntry; }
    // Called after every new entry.
    void onEntry(std::function<void()> callback) { entryCallback = std::move(callback); }

    // Picks the first entry of each node, as the operator would from the lists; false when
    // either is not listed.
    bool chooseNodes(const QString &txNode, const QString &rxNode);
    void clickConnect();
    QString transmitterText() const;
    QString receiverText() const;
    // The receiver row's status line, whole.
    QString receiverStatus() const;
    // What the message boxes said, oldest first.
    QStringList messages() const { return boxTexts; }

private:
    void watch(QComboBox *combo);
    static bool choose(QComboBox *combo, const QString &node);
    void answerMessageBox();

    QComboBox *txCombo = nullptr;
    QComboBox *rxCombo = nullptr;
    QPushButton *connectButton = nullptr;
    ElidedLabel *rxStatus = nullptr;
    QHash<QString, qint64> firstListed;
    // A sender and a receiver may read the same: each box counts its own.
    QHash<const QComboBox *, QSet<QString>> seen;
    QHash<QString, int> perNode;
    qint64 lastNewEntry = 0;
    qint64 lastEntry = 0;
    std::function<void()> entryCallback;
    QStringList boxTexts;
    QTimer boxTimer;
};
