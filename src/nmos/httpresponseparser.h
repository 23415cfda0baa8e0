#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Reads an HTTP/1.1 answer as its bytes arrive (RFC 9112): the status line and header fields,
// interim (1xx) answers skipped, then the body by Content-Length, by chunks, or up to the
// close of the connection. It touches no socket, so any bytes can be fed to it.
class HttpResponseParser
{
public:
    enum class State {
        Head, // the final answer's head is not complete yet
        Body, // the head is read; the body is coming
        Done,
        Failed, // errorText says why
    };

    // Takes the next bytes received; the body bytes they complete are appended to body.
    void feed(const QByteArray &bytes, QByteArray *body);

    State state() const { return current; }
    // True while the body runs to the close of the connection, which then completes it.
    bool endsAtClose() const { return framing == Framing::UntilClose && current == State::Body; }

    // Known once the head is read.
    int status() const { return statusCode; }
    QByteArray reason() const { return reasonPhrase; }
    const QList<QPair<QByteArray, QByteArray>> &headers() const { return fields; }
    QString errorText() const { return error; }

    // The texts of the failures.
    static QString headTooLargeText();
    static QString notHttpText();
    static QString badLengthText();
    static QString badChunkText();

private:
    enum class Framing { Length, Chunks, UntilClose };
    // Where the chunked body stands.
    enum class ChunkPart { SizeLine, Data, DataEnd };

    bool parseHead();
    bool startBody();
    void parseChunks(QByteArray *body);
    void finish(State state, const QString &text = {});

    State current = State::Head;
    Framing framing = Framing::UntilClose;
    ChunkPart chunkPart = ChunkPart::SizeLine;
    QByteArray buffer; // received and not yet parsed
    qint64 remaining = 0; // of the body, or of the current chunk
    int statusCode = 0;
    QByteArray reasonPhrase;
    QList<QPair<QByteArray, QByteArray>> fields;
    QString error;
};
