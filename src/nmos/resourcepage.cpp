#include "nmos/resourcepage.h"

#include "nmos/queryresourcefields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

// As deep as QJsonDocument reads.
constexpr int maxDepth = 1024;

// A strict JSON reader over the text that skips what it is not asked to read.
class Scanner
{
public:
    explicit Scanner(const QByteArray &text) : at(text.constData()), end(at + text.size()) { }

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
            if (c < 0x20)
                return false;
            if (c == '\\') {
                *escaped = true;
                if (++at >= end)
                    return false;
                if (*at == 'u') {
                    if (end - at < 5 || !isHex(at[1]) || !isHex(at[2]) || !isHex(at[3])
                        || !isHex(at[4]))
                        return false;
                    at += 4;
                } else if (!std::strchr("\"\\/bfnrt", *at) || *at == 0) {
                    return false;
                }
            }
            ++at;
        }
        return false;
    }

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
        if (depth >= maxDepth)
            return false;
        ++at;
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

    const char *at;
    const char *end;
};

bool isField(const QLatin1String &field, const char *key, qsizetype size, bool escaped)
{
    if (!escaped)
        return field.size() == size && std::memcmp(field.data(), key, size_t(size)) == 0;
    const QByteArray quoted = "[\"" + QByteArray(key, int(size)) + "\"]";
    return QJsonDocument::fromJson(quoted).array().at(0).toString() == field;
}

// One resource of the page, the scanner at its '{'; false on a syntax error. The kept
// members' text is read as one small document: building the object member by member cost
// twice as much.
bool resource(Scanner &scanner, const QVector<QLatin1String> &fields, QJsonObject *kept)
{
    scanner.take('{');
    if (scanner.take('}'))
        return true;
    QByteArray members("{");
    members.reserve(512);
    do {
        scanner.skipBlanks();
        const char *member = scanner.position();
        const char *key;
        qsizetype size;
        bool escaped;
        if (!scanner.string(&key, &size, &escaped) || !scanner.take(':'))
            return false;
        const bool keep
            = std::any_of(fields.cbegin(), fields.cend(), [&](const QLatin1String &field) {
                  return isField(field, key, size, escaped);
              });
        if (!scanner.skip(2))
            return false;
        if (!keep)
            continue;
        if (members.size() > 1)
            members += ',';
        members.append(member, int(scanner.position() - member));
    } while (scanner.take(','));
    if (!scanner.take('}'))
        return false;
    members += '}';
    QJsonParseError error;
    *kept = QJsonDocument::fromJson(members, &error).object();
    return error.error == QJsonParseError::NoError;
}

} // namespace

ResourcePage readResourcePage(const QByteArray &text, QueryResourceType type)
{
    ResourcePage page;
    const QVector<QLatin1String> &fields = queryResourceFieldNames(type);
    Scanner scanner(text);
    if (!scanner.take('['))
        return page;
    const auto finish = [&] {
        if (!scanner.take(']') || !scanner.atEnd())
            return ResourcePage();
        page.isArray = true;
        return page;
    };
    if (scanner.next(']'))
        return finish();
    do {
        ++page.size;
        if (!scanner.next('{')) {
            if (!scanner.skip(1))
                return ResourcePage();
            ++page.unreadable;
            continue;
        }
        QJsonObject kept;
        if (!resource(scanner, fields, &kept))
            return ResourcePage();
        const QJsonValue id = kept.value(QLatin1String("id"));
        if (!id.isString() || id.toString().isEmpty()) {
            ++page.unreadable;
            continue;
        }
        page.ids.append(id.toString());
        page.resources.append(kept);
    } while (scanner.take(','));
    return finish();
}
