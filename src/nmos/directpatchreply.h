#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

class QTcpSocket;

// One PATCH on a connection of its own, its head and body sent in a single write with
// TCP_NODELAY set. The network access manager sends the two as separate writes (the body
// reaches its HTTP thread only after the head has left) and never sets TCP_NODELAY, so Nagle's
// algorithm holds the body until the node's delayed ACK of the head, about 40 ms per PATCH.
//
// The answer is read as HTTP/1.1 (Content-Length, chunked, or until the node closes); errors,
// status and headers are reported as the network access manager's replies report them, and
// certificate errors are never ignored.
class DirectPatchReply : public QNetworkReply
{
    Q_OBJECT

public:
    DirectPatchReply(const QNetworkRequest &request, const QByteArray &body,
                     QObject *parent = nullptr);
    ~DirectPatchReply() override;

    void abort() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    enum class Stage { Head, Body, Chunks, UntilClose, Done };

    void watchSocket();
    void send();
    void onReadyRead();
    void onSocketError();
    bool parseHead();
    bool parseChunks();
    void deliver(const QByteArray &data);
    void complete();
    void fail(QNetworkReply::NetworkError code, const QString &text);

    // A QSslSocket only for https: its first use loads and initialises the TLS library.
    QTcpSocket *socket = nullptr;
    QByteArray message;
    QByteArray buffer; // received and not yet parsed
    QByteArray content; // body bytes not yet read by the user
    Stage stage = Stage::Head;
    qint64 remaining = 0; // of the body, or of the current chunk
};
