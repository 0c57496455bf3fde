#include "bulkbody.h"

namespace BulkBody {

namespace {

// The scan reads only ASCII markup, so text and bytes read alike.
ushort unit(const QString &text, int i)
{
    return text.at(i).unicode();
}

ushort unit(const QByteArray &bytes, int i)
{
    return uchar(bytes.at(i));
}

int find(const QString &text, const char *needle, int from)
{
    return text.indexOf(QLatin1String(needle), from);
}

int find(const QByteArray &bytes, const char *needle, int from)
{
    return bytes.indexOf(needle, from);
}

int find(const QString &text, ushort c, int from)
{
    return text.indexOf(QChar(c), from);
}

int find(const QByteArray &bytes, ushort c, int from)
{
    return bytes.indexOf(char(c), from);
}

int number(const QString &text, int from, int length, bool *ok)
{
    return text.midRef(from, length).toInt(ok);
}

int number(const QByteArray &bytes, int from, int length, bool *ok)
{
    // As the text reads it: a zero byte ends no number.
    return QString::fromUtf8(bytes.constData() + from, length).toInt(ok);
}

void append(QString &to, const QString &from, int at, int length)
{
    to.append(from.constData() + at, length);
}

void append(QByteArray &to, const QByteArray &from, int at, int length)
{
    to.append(from.constData() + at, length);
}

const char OpenTag[] = "<File";
const char CloseTag[] = "</File";
constexpr int OpenTagSize = sizeof(OpenTag) - 1;
constexpr int CloseTagSize = sizeof(CloseTag) - 1;

bool isSpace(ushort c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The next file element's start at or after from; -1 when there is none.
template <typename Text>
int nextElement(const Text &content, int from)
{
    for (int at = find(content, OpenTag, from); at >= 0; at = find(content, OpenTag, at + 1)) {
        const int after = at + OpenTagSize;
        if (after < content.size()) {
            const ushort c = unit(content, after);
            if (isSpace(c) || c == '>' || c == '/')
                return at;
        }
    }
    return -1;
}

// Reads the start tag at `at` attribute by attribute, so a '>' or a "type"
// inside a quoted value is neither its end nor its type. The index past the
// element, or -1 when it cannot be read; *type is -1 without a numeric type.
template <typename Text>
int elementEnd(const Text &content, int at, int *type)
{
    *type = -1;
    const int size = content.size();
    int i = at + OpenTagSize;
    for (;;) {
        while (i < size && isSpace(unit(content, i)))
            ++i;
        if (i >= size)
            return -1;
        if (unit(content, i) == '>')
            break;
        if (unit(content, i) == '/')
            return i + 1 < size && unit(content, i + 1) == '>' ? i + 2 : -1;
        const int nameStart = i;
        while (i < size && !isSpace(unit(content, i)) && unit(content, i) != '=' && unit(content, i) != '>')
            ++i;
        const bool isType = i - nameStart == 4 && unit(content, nameStart) == 't' && unit(content, nameStart + 1) == 'y'
            && unit(content, nameStart + 2) == 'p' && unit(content, nameStart + 3) == 'e';
        while (i < size && isSpace(unit(content, i)))
            ++i;
        if (i >= size || unit(content, i) != '=')
            return -1;
        ++i;
        while (i < size && isSpace(unit(content, i)))
            ++i;
        if (i >= size || (unit(content, i) != '"' && unit(content, i) != '\''))
            return -1;
        const int valueEnd = find(content, unit(content, i), i + 1);
        if (valueEnd < 0)
            return -1;
        if (isType) {
            bool ok = false;
            const int value = number(content, i + 1, valueEnd - i - 1, &ok);
            *type = ok ? value : -1;
        }
        i = valueEnd + 1;
    }
    // Past the start tag: the element ends with its end tag.
    int close = find(content, CloseTag, i + 1);
    if (close < 0)
        return -1;
    close += CloseTagSize;
    while (close < size && isSpace(unit(content, close)))
        ++close;
    return close < size && unit(content, close) == '>' ? close + 1 : -1;
}

template <typename Text>
Cut<Text> cut(const Text &content, int most)
{
    Cut<Text> kept;
    int pictures = 0;
    int others = 0;
    bool cutting = false;
    int copied = 0; // what lies before is in kept.body or left out
    for (int at = nextElement(content, 0); at >= 0;) {
        int type = -1;
        const int end = elementEnd(content, at, &type);
        const bool readable = end >= 0;
        if (readable && (type == Picture ? pictures++ < most : others++ < most)) {
            at = nextElement(content, end);
            continue;
        }
        cutting = true;
        append(kept.body, content, copied, at - copied);
        if (!readable) {
            copied = content.size();
            break;
        }
        kept.droppedFiles += type == File ? 1 : 0;
        copied = end;
        // What is left on both sides must not join into a file element that
        // was not there (only a body that is no XML has a '<' before one):
        // a second reading would find it, and a body of such joins would keep
        // as many. Such a body ends here.
        const Text joint = kept.body.right(OpenTagSize) + content.mid(end, OpenTagSize + 1);
        const int joined = nextElement(joint, 0);
        if (joined >= 0 && joined < qMin(OpenTagSize, kept.body.size())) {
            copied = content.size();
            break;
        }
        at = nextElement(content, end);
    }
    if (!cutting) {
        kept.body = content;
        return kept;
    }
    append(kept.body, content, copied, content.size() - copied);
    return kept;
}

} // namespace

Kept firstFiles(const QString &content, int most)
{
    return cut(content, most);
}

Cut<QByteArray> firstFiles(const QByteArray &content, int most)
{
    return cut(content, most);
}

} // namespace BulkBody
