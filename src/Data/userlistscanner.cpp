#include "userlistscanner.h"

#include "profilereader.h"

#include "Network/xmlchars.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int Attributes = UserListEntry::AttributeCount;

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Whether the bytes from start up to end are characters XML allows (and
// this client takes from outside), with no control character but white
// space where white space may be.
bool allowedText(const char *start, const char *end, bool spaces)
{
    for (const char *c = start; c < end; ++c) {
        const uchar b = uchar(*c);
        if (b >= 0x20 && b < 0x80)
            continue;
        if (b < 0x80) {
            if (!spaces || !isSpace(*c))
                return false;
            continue;
        }
        const int length = XmlChars::utf8Length(start, int(c - start), int(end - start));
        if (length == 0)
            return false;
        c += length - 1;
    }
    return true;
}

// The predefined entity at p ("&amp;" and the like) as its character, with
// its length; 0 for any other reference.
char entity(const char *p, const char *end, int *length)
{
    static const struct { const char *text; char c; } entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    for (const auto &e : entities) {
        const int n = int(std::strlen(e.text));
        if (end - p >= n && std::memcmp(p, e.text, size_t(n)) == 0) {
            *length = n;
            return e.c;
        }
    }
    return 0;
}

class Scanner
{
public:
    Scanner(const char *begin, const char *end)
        : m_begin(begin)
        , m_p(begin)
        , m_end(end)
    {
    }

    // The document, its entries taken into entries or, with starts, only
    // checked and where each begins noted.
    bool document(int most, QVector<UserListEntry> *entries, QVector<int> *starts, int *leftOut)
    {
        skipSpace();
        const char *root = nullptr;
        int rootSize = 0;
        if (!take('<') || !name(&root, &rootSize))
            return false;
        skipSpace();
        if (!take('>'))
            return false;
        for (;;) {
            skipSpace();
            if (!take('<'))
                return false;
            if (take('/'))
                break;
            if (!take('u') || m_p >= m_end || !(isSpace(*m_p) || *m_p == '/' || *m_p == '>'))
                return false;
            const int taken = starts ? starts->size() : entries->size();
            const bool kept = taken < most;
            if (kept && starts)
                starts->append(int(m_p - m_begin));
            m_entry = UserListEntry();
            if (!entry(kept && !starts ? &m_entry : nullptr))
                return false;
            if (kept && !starts)
                entries->append(std::move(m_entry));
            else if (!kept)
                ++*leftOut;
        }
        if (!endTag(root, rootSize))
            return false;
        skipSpace();
        return m_p == m_end;
    }

    // One entry of a document already checked, from where its start was
    // noted.
    bool entryAt(int start, UserListEntry *taken)
    {
        m_p = m_begin + start;
        taken->present = 0;
        taken->hasDescription = false;
        taken->description = QString();
        return entry(taken);
    }

private:
    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }
    bool take(char c)
    {
        if (m_p >= m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    // An ASCII name without a colon; a name of other letters is left to the
    // reader.
    bool name(const char **start, int *size)
    {
        if (m_p >= m_end || !isNameStart(*m_p))
            return false;
        *start = m_p++;
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        *size = int(m_p - *start);
        return m_p < m_end && uchar(*m_p) < 0x80 && *m_p != ':';
    }
    // "name S? >" after "</".
    bool endTag(const char *name, int size)
    {
        if (m_end - m_p < size || std::memcmp(m_p, name, size_t(size)) != 0)
            return false;
        m_p += size;
        if (m_p < m_end && isNameChar(*m_p))
            return false;
        skipSpace();
        return take('>');
    }

    // Attribute number n of "sn", 0 for another name.
    static int attributeNumber(const char *name, int size)
    {
        if (size < 2 || size > 3 || name[0] != 's' || name[1] < '1' || name[1] > '9')
            return 0;
        if (size == 3 && (name[2] < '0' || name[2] > '9'))
            return 0;
        const int n = size == 2 ? name[1] - '0' : (name[1] - '0') * 10 + name[2] - '0';
        return n <= Attributes ? n : 0;
    }

    // The rest of an entry after "<u"; its texts go to entry, when given.
    bool entry(UserListEntry *entry)
    {
        struct Value
        {
            bool decoded;
            int offset; // into the document or the decoded texts
            int size;
        } values[Attributes + 1] = {};
        quint32 present = 0;
        m_decoded.clear();
        m_otherNames.clear();
        for (;;) {
            const bool spaced = m_p < m_end && isSpace(*m_p);
            skipSpace();
            if (take('/')) {
                if (!take('>'))
                    return false;
                break;
            }
            if (take('>')) {
                if (!content(entry))
                    return false;
                break;
            }
            const char *attribute = nullptr;
            int size = 0;
            if (!spaced || !name(&attribute, &size))
                return false;
            skipSpace();
            if (!take('='))
                return false;
            skipSpace();
            Value value;
            if (!attributeValue(&value.decoded, &value.offset, &value.size))
                return false;
            const int n = attributeNumber(attribute, size);
            if (n) {
                // A name given twice makes the document unreadable: the
                // reader says so.
                if (present & (1u << n))
                    return false;
                present |= 1u << n;
                values[n] = value;
            } else {
                const std::string other(attribute, size_t(size));
                if (m_otherNames.find(' ' + other + ' ') != std::string::npos)
                    return false;
                m_otherNames += ' ' + other + ' ';
            }
        }
        if (!entry)
            return true;
        const char *texts[Attributes + 1] = {};
        int sizes[Attributes + 1] = {};
        for (int n = 1; n <= Attributes; ++n) {
            if (!(present & (1u << n)))
                continue;
            texts[n] = (values[n].decoded ? m_decoded.data() : m_begin) + values[n].offset;
            sizes[n] = values[n].size;
        }
        entry->present = present;
        entry->setTexts(texts, sizes);
        return true;
    }

    // A quoted value of printable text and predefined entities.
    bool attributeValue(bool *decoded, int *offset, int *size)
    {
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return false;
        const char quote = *m_p++;
        const char *start = m_p;
        // Values are short: one pass finds the end and looks at each byte.
        bool references = false;
        bool wide = false;
        const char *close = start;
        for (; close < m_end && *close != quote; ++close) {
            // The reader turns a line break or tab in a value into a space;
            // other control characters are no XML.
            if (*close == '<' || uchar(*close) < 0x20)
                return false;
            references = references || *close == '&';
            wide = wide || uchar(*close) >= 0x80;
        }
        if (close == m_end || (wide && !allowedText(start, close, false)))
            return false;
        m_p = close + 1;
        *decoded = references;
        if (!references) {
            *offset = int(start - m_begin);
            *size = int(close - start);
            return true;
        }
        *offset = int(m_decoded.size());
        for (const char *c = start; c < close;) {
            if (*c != '&') {
                m_decoded += *c++;
                continue;
            }
            int length = 0;
            const char replaced = entity(c, close, &length);
            if (!replaced)
                return false;
            m_decoded += replaced;
            c += length;
        }
        *size = int(m_decoded.size()) - *offset;
        return true;
    }

    // After "<u ...>": nothing but white space, or one element of plain text
    // (the description), then "</u>".
    bool content(UserListEntry *entry)
    {
        skipSpace();
        if (!take('<'))
            return false;
        if (take('/'))
            return endTag("u", 1);
        const char *child = nullptr;
        int childSize = 0;
        if (!name(&child, &childSize))
            return false;
        skipSpace();
        const bool empty = take('/');
        if (!take('>'))
            return false;
        const char *start = m_p;
        int size = 0;
        if (!empty) {
            const char *open = static_cast<const char *>(std::memchr(m_p, '<', size_t(m_end - m_p)));
            if (!open)
                return false;
            // References, line ends and "]]>" are left to the reader.
            for (const char *c = start; c < open; ++c) {
                if (*c == '&' || *c == '\r' || (*c == '>' && c - start >= 2 && c[-1] == ']' && c[-2] == ']'))
                    return false;
            }
            if (!allowedText(start, open, true))
                return false;
            size = int(open - start);
            m_p = open;
            if (!take('<') || !take('/') || !endTag(child, childSize))
                return false;
        }
        if (entry) {
            entry->hasDescription = true;
            // Text of white space alone is no description, as the reader
            // tells it.
            if (!std::all_of(start, start + size, isSpace))
                entry->description = QString::fromUtf8(start, size);
        }
        skipSpace();
        return take('<') && take('/') && endTag("u", 1);
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    UserListEntry m_entry;
    std::string m_decoded;
    std::string m_otherNames;
};

} // namespace

bool UserListScanner::scan(const QByteArray &text, int most, QVector<UserListEntry> *entries, int *leftOut)
{
    *leftOut = 0;
    Scanner scanner(text.constData(), text.constData() + text.size());
    if (scanner.document(most, entries, nullptr, leftOut))
        return true;
    entries->clear();
    *leftOut = 0;
    return false;
}

bool UserListScanner::locate(const QByteArray &text, int most, QVector<int> *starts, int *leftOut)
{
    *leftOut = 0;
    Scanner scanner(text.constData(), text.constData() + text.size());
    if (scanner.document(most, nullptr, starts, leftOut))
        return true;
    starts->clear();
    *leftOut = 0;
    return false;
}

bool UserListScanner::readEntry(const QByteArray &text, int start, UserListEntry *entry)
{
    Scanner scanner(text.constData(), text.constData() + text.size());
    return scanner.entryAt(start, entry);
}
