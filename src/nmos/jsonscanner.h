/*
 * Walks JSON text with one forward-only cursor, checking the syntax as it goes and building no
 * values. Callers pick out tokens with next(), take() and string(), and pass over whole values
 * with skip(), which recurses through container() for nested ones. When next() or take() answers
 * false, only blanks have been passed; a failed string() or skip() can leave the cursor inside a
 * token, so the scan has to end there.
 */
#pragma once

#include <QByteArray>

#include <cstring>

// As deep as QJsonDocument reads.
constexpr int jsonScannerMaxDepth = 1024;

// A strict JSON (RFC 8259) reader over a text that skips what it is not asked to read: the
// registry's pages and grains are hundreds of megabytes, of which the application keeps a
// few fields. The text must outlive the scanner.
class JsonScanner
{
public:
    explicit JsonScanner(const QByteArray &text) : at(text.constData()), end(at + text.size()) { }

    void skipBlanks()
    {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t'))
            ++at;
    }
    bool next(char c)
    {
        skipBlanks();
        return at < end && *at == c;
    }
    bool take(char c)
    {
        if (!next(c))
            return false;
        ++at;
        return true;
    }
    bool atEnd()
    {
        skipBlanks();
        return at == end;
    }
    const char *position() const { return at; }

    // A string's raw text between its quotes; escaped: it holds an escape.
    bool string(const char **start, qsizetype *size, bool *escaped)
    {
        // The result points into the scanned text with its escapes undecoded; size is set only
        // once the closing quote is found.
        if (!take('"'))
            return false;
        *start = at;
        *escaped = false;
        while (at < end) {
            const auto c = static_cast<unsigned char>(*at);
            if (c == '"') {
                *size = at - *start;
                ++at;
                return true;
            }
            // JSON allows no raw control characters in strings. The unsigned cast keeps UTF-8
            // bytes from 0x80 up from turning negative and failing here.
            if (c < 0x20)
                return false;
            if (c == '\\') {
                *escaped = true;
                if (++at >= end)
                    return false;
                if (*at == 'u') {
                    // The cursor is on the u, so five bytes must be left: the u and four hex
                    // digits.
                    if (end - at < 5 || !isHex(at[1]) || !isHex(at[2]) || !isHex(at[3])
                        || !isHex(at[4]))
                        return false;
                    // Stops on the last hex digit; the shared step below moves past it.
                    at += 4;
                } else if (!std::strchr("\"\\/bfnrt", *at) || *at == 0) {
                    // strchr also finds its set's terminating zero, hence the separate test for a
                    // zero byte.
                    return false;
                }
            }
            ++at;
        }
        return false;
    }

    // depth counts the containers already open around the value.
    bool skip(int depth)
    {
        skipBlanks();
        if (at >= end)
            return false;
        switch (*at) {
        case '"': {
            const char *start;
            qsizetype size;
            bool escaped;
            return string(&start, &size, &escaped);
        }
        case '{':
        case '[':
            return container(depth);
        case 't':
            return word("true");
        case 'f':
            return word("false");
        case 'n':
            return word("null");
        default:
            return number();
        }
    }

private:
    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool container(int depth)
    {
        const bool object = *at == '{';
        const char close = object ? '}' : ']';
        // Bounds the recursion, and so the stack: starting from depth 0, 1024 nested containers
        // pass and the next one fails.
        if (depth >= jsonScannerMaxDepth)
            return false;
        ++at;
        // Only here may a container close without a value, so the trailing comma in [1,] fails.
        if (take(close))
            return true;
        do {
            if (object) {
                const char *start;
                qsizetype size;
                bool escaped;
                if (!string(&start, &size, &escaped) || !take(':'))
                    return false;
            }
            if (!skip(depth + 1))
                return false;
        } while (take(','));
        return take(close);
    }

    bool word(const char *text)
    {
        const auto size = qsizetype(std::strlen(text));
        if (end - at < size || std::memcmp(at, text, size_t(size)) != 0)
            return false;
        at += size;
        return true;
    }

    bool digits()
    {
        const char *start = at;
        while (at < end && isDigit(*at))
            ++at;
        return at > start;
    }

    bool number()
    {
        if (at < end && *at == '-')
            ++at;
        // A leading zero stands alone: of 01 only the 0 is read, and inside a container the
        // leftover 1 fails the check for a comma or closing bracket.
        if (at < end && *at == '0')
            ++at;
        else if (!digits())
            return false;
        if (at < end && *at == '.') {
            ++at;
            if (!digits())
                return false;
        }
        if (at < end && (*at == 'e' || *at == 'E')) {
            ++at;
            if (at < end && (*at == '+' || *at == '-'))
                ++at;
            if (!digits())
                return false;
        }
        return true;
    }

    // Must stay declared before end, whose initializer reads it.
    const char *at;
    const char *end;
};
