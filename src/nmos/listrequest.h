#pragma once

#include <QJsonArray>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QTimer;

// The outcome of reading one Node API list: the list, or why there is none.
struct ListResult
{
    QJsonArray items;
    QString error; // empty when the list was read

    bool ok() const { return error.isEmpty(); }
};

Q_DECLARE_METATYPE(ListResult)

// One asynchronous GET of a JSON list, with the blocking exchanges' transfer timeout and a
// bound on the answer's size. It stays outside their nesting count, so background reads never
// take room from the operator's own actions. Deleting it aborts the exchange.
class ListRequest : public QObject
{
    Q_OBJECT

public:
    // Larger answers are refused: a node cannot make the application hold more.
    static constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;

    ListRequest(QNetworkAccessManager *manager, const QString &url, QObject *parent = nullptr);
    ~ListRequest() override;

signals:
    // Emitted once, never from inside the constructor.
    void finished(const ListResult &result);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString &cause);

    QPointer<QNetworkReply> reply; // the manager may delete it first
    QTimer *timer;
    QString failure;
};
