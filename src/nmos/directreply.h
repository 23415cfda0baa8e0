#pragma once

#include "nmos/httpresponseparser.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

class QSslSocket;
class QTcpSocket;

// One request on a connection of its own, its head and body sent in a single write with
// TCP_NODELAY set, in the thread that made it. The network access manager sends head and body
// as separate writes (the body reaches its HTTP thread only after the head has left) and never
// sets TCP_NODELAY, so Nagle's algorithm holds a PATCH body until the node's delayed ACK of the
// head, about 40 ms per PATCH; and every request of a manager's goes through its HTTP thread
// and back, which for a plant's thousands of small GETs cost more than the node's answers.
//
// The answer is read by HttpResponseParser (Content-Length, chunked, or until the node closes);
// errors, status and headers are reported as the network access manager's replies report them, and
// certificate errors are never ignored. The connection is closed after the answer.
class DirectReply : public QNetworkReply
{
    Q_OBJECT

public:
    // verb: "GET", "PATCH" and so on; a GET sends no body.
    DirectReply(const QByteArray &verb, const QNetworkRequest &request,
                const QByteArray &body = QByteArray(), QObject *parent = nullptr);
    ~DirectReply() override;

    void abort() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

signals:
    // The connection is up (and encrypted, for https) and the request has been written.
    void requestSent();

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    QSslSocket *tlsSocket() const;
    void watchSocket();
    void send();
    void onReadyRead();
    void onSocketError();
    void takeHead();
    void deliver(const QByteArray &data);
    void complete();
    void fail(QNetworkReply::NetworkError code, const QString &text);

    // A QSslSocket only for https: its first use loads and initialises the TLS library.
    QTcpSocket *socket = nullptr;
    QByteArray message;
    HttpResponseParser parser;
    QByteArray content; // body bytes, read by the user up to contentRead
    int contentRead = 0;
};
