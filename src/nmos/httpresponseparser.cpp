#include "nmos/httpresponseparser.h"

namespace {

// A head or chunk-size line longer than this is no HTTP a node sends.
constexpr int maxHeadBytes = 64 * 1024;
constexpr int maxChunkLineBytes = 1024;
// Digits of a length that fits a qint64 whatever they are.
constexpr int maxDecimalDigits = 18;
constexpr int maxHexDigits = 15;

bool allOf(const QByteArray &text, bool (*isDigit)(char))
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

bool isDecimal(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNamed(const QByteArray &name, const char *wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

} // namespace

QString HttpResponseParser::headTooLargeText()
{
    return QStringLiteral("Answer head too large");
}

QString HttpResponseParser::notHttpText()
{
    return QStringLiteral("Answer is not HTTP");
}

QString HttpResponseParser::badLengthText()
{
    return QStringLiteral("Answer has an invalid Content-Length");
}

QString HttpResponseParser::badChunkText()
{
    return QStringLiteral("Malformed chunked answer");
}

void HttpResponseParser::feed(const QByteArray &bytes, QByteArray *body)
{
    if (current == State::Done || current == State::Failed)
        return;
    buffer += bytes;
    if (current == State::Head && !parseHead())
        return;
    switch (framing) {
    case Framing::Length: {
        const int count = int(qMin<qint64>(remaining, buffer.size()));
        body->append(buffer.constData(), count);
        buffer.remove(0, count);
        remaining -= count;
        if (remaining == 0)
            finish(State::Done);
        break;
    }
    case Framing::Chunks:
        parseChunks(body);
        break;
    case Framing::UntilClose:
        body->append(buffer);
        buffer.clear();
        break;
    }
}

// Reads the final answer's status line and header fields once they are all there; true once
// its body is to be read.
bool HttpResponseParser::parseHead()
{
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0 || end > maxHeadBytes) {
            if (buffer.size() > maxHeadBytes)
                finish(State::Failed, headTooLargeText());
            return false;
        }
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);

        // RFC 9112 section 4: HTTP-version SP 3DIGIT SP [reason-phrase].
        const QByteArray statusLine = lines.first().trimmed();
        const bool wellFormed = statusLine.size() >= 12 && statusLine.startsWith("HTTP/1.")
            && isDecimal(statusLine.at(7)) && statusLine.at(8) == ' '
            && allOf(statusLine.mid(9, 3), isDecimal)
            && (statusLine.size() == 12 || statusLine.at(12) == ' ');
        const int code = wellFormed ? statusLine.mid(9, 3).toInt() : 0;
        if (code < 100) {
            finish(State::Failed, notHttpText());
            return false;
        }
        // RFC 9110 section 15.2: an interim answer is followed by the real one.
        if (code < 200)
            continue;

        statusCode = code;
        reasonPhrase = statusLine.mid(13);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return startBody();
    }
}

// Chooses how the body is framed (RFC 9112 section 6.3); false when there is none to read.
bool HttpResponseParser::startBody()
{
    bool chunked = false;
    bool transferCoded = false;
    QByteArray length;
    for (const auto &field : qAsConst(fields)) {
        if (isNamed(field.first, "Transfer-Encoding")) {
            // Chunked counts only as the final coding.
            transferCoded = true;
            chunked = field.second.split(',').last().trimmed().toLower() == "chunked";
        } else if (isNamed(field.first, "Content-Length")) {
            // Repeated fields or a list are allowed only when every value is the same
            // (RFC 9110 section 8.6); a sign, a blank or a second value is no length.
            for (const QByteArray &part : field.second.split(',')) {
                const QByteArray value = part.trimmed();
                if (!allOf(value, isDecimal) || value.size() > maxDecimalDigits
                    || (!length.isEmpty() && value != length)) {
                    finish(State::Failed, badLengthText());
                    return false;
                }
                length = value;
            }
        }
    }
    if (statusCode == 204 || statusCode == 304) {
        finish(State::Done);
        return false;
    }
    current = State::Body;
    // Transfer-Encoding wins over Content-Length; every connection closes after its answer,
    // so a disagreement between the two cannot spill into another answer.
    if (chunked) {
        framing = Framing::Chunks;
    } else if (transferCoded || length.isEmpty()) {
        framing = Framing::UntilClose;
    } else {
        framing = Framing::Length;
        remaining = length.toLongLong();
        if (remaining == 0) {
            finish(State::Done);
            return false;
        }
    }
    return true;
}

// Takes the chunks that are complete (RFC 9112 section 7.1); trailer fields are not read.
void HttpResponseParser::parseChunks(QByteArray *body)
{
    for (;;) {
        switch (chunkPart) {
        case ChunkPart::SizeLine: {
            const int lineEnd = buffer.indexOf("\r\n");
            if (lineEnd < 0 || lineEnd > maxChunkLineBytes) {
                if (buffer.size() > maxChunkLineBytes)
                    finish(State::Failed, badChunkText());
                return;
            }
            // chunk-size [ BWS ";" chunk-ext ]
            const QByteArray size = buffer.left(lineEnd).split(';').first().trimmed();
            if (!allOf(size, isHex) || size.size() > maxHexDigits) {
                finish(State::Failed, badChunkText());
                return;
            }
            buffer.remove(0, lineEnd + 2);
            remaining = size.toLongLong(nullptr, 16);
            if (remaining == 0) {
                finish(State::Done);
                return;
            }
            chunkPart = ChunkPart::Data;
            break;
        }
        case ChunkPart::Data: {
            const int count = int(qMin<qint64>(remaining, buffer.size()));
            body->append(buffer.constData(), count);
            buffer.remove(0, count);
            remaining -= count;
            if (remaining > 0)
                return;
            chunkPart = ChunkPart::DataEnd;
            break;
        }
        case ChunkPart::DataEnd:
            if (buffer.size() < 2)
                return;
            if (!buffer.startsWith("\r\n")) {
                finish(State::Failed, badChunkText());
                return;
            }
            buffer.remove(0, 2);
            chunkPart = ChunkPart::SizeLine;
            break;
        }
    }
}

void HttpResponseParser::finish(State state, const QString &text)
{
    current = state;
    error = text;
    buffer.clear();
}
