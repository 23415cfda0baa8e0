#include "nmos/sdpcheck.h"

#include "nmos/nmosreply.h"

#include <QTextCodec>

namespace {

// RFC 4566 section 5: <type> is exactly one case-significant letter.
bool isType(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Text values are ISO 10646 in UTF-8 and hold no NUL, CR or LF (RFC 4566 section 9, "text");
// other control characters, tabs aside, have no place in them either.
bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

bool isBlank(const QByteArray &body, int from)
{
    for (int i = from; i < body.size(); ++i) {
        if (body.at(i) != '\r' && body.at(i) != '\n')
            return false;
    }
    return true;
}

} // namespace

QString sdpProblem(const QByteArray &body)
{
    if (body.size() > NmosReply::sdpLimit)
        return NmosReply::tooLargeText(NmosReply::sdpLimit);
    if (!body.startsWith("v=0\n") && !body.startsWith("v=0\r\n"))
        return QStringLiteral("does not start with a \"v=0\" line");

    int lineNumber = 0;
    int start = 0;
    while (start < body.size()) {
        ++lineNumber;
        int end = body.indexOf('\n', start);
        if (end < 0)
            end = body.size();
        int contentEnd = end;
        if (contentEnd > start && body.at(contentEnd - 1) == '\r')
            --contentEnd;
        // Blank lines are tolerated at the end only.
        if (contentEnd == start && isBlank(body, start))
            break;
        if (contentEnd - start < 2 || !isType(body.at(start)) || body.at(start + 1) != '=')
            return QStringLiteral("line %1 is not <type>=<value>").arg(lineNumber);
        for (int i = start + 2; i < contentEnd; ++i) {
            if (isControl(body.at(i)))
                return QStringLiteral("line %1 holds a control character").arg(lineNumber);
        }
        start = end + 1;
    }

    QTextCodec::ConverterState state;
    QTextCodec::codecForMib(106)->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars > 0)
        return QStringLiteral("not UTF-8 text");
    return {};
}
