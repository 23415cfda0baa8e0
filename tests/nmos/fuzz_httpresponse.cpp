#include "nmos/httpresponseparser.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Reading
{
    HttpResponseParser parser;
    QByteArray body;
};

// The answer as the parser sees it arriving in pieces of the given size.
void read(Reading *reading, const QByteArray &answer, int pieceSize)
{
    for (int at = 0; at < answer.size(); at += pieceSize)
        reading->parser.feed(answer.mid(at, pieceSize), &reading->body);
}

} // namespace

// Any bytes a node may answer to a request: nothing crashes, however the answer is split
// into reads the outcome is the same, a failure always says why, and a finished answer
// takes no more bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const int pieceSize = 1 + data[0] % 32;
    const QByteArray answer(reinterpret_cast<const char *>(data) + 1, int(size) - 1);

    Reading whole;
    read(&whole, answer, qMax(1, answer.size()));
    Reading pieces;
    read(&pieces, answer, pieceSize);

    const HttpResponseParser::State state = whole.parser.state();
    if (pieces.parser.state() != state || pieces.parser.status() != whole.parser.status()
        || pieces.parser.errorText() != whole.parser.errorText() || pieces.body != whole.body)
        std::abort();
    if ((state == HttpResponseParser::State::Failed) == whole.parser.errorText().isEmpty())
        std::abort();
    if (state == HttpResponseParser::State::Done || state == HttpResponseParser::State::Failed) {
        const QByteArray before = whole.body;
        whole.parser.feed(answer, &whole.body);
        if (whole.body != before || whole.parser.state() != state)
            std::abort();
    }
    return 0;
}
