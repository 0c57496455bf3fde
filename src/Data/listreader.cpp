#include "listreader.h"

#include "Network/fieldbounds.h"
#include "Network/xmlchars.h"

#include <QLoggingCategory>

namespace {

// A piece ends after a '>' (or before a '&'), so no reference is cut in two.
constexpr int PieceBytes = 64 * 1024;

const char Replacement[] = "\xEF\xBF\xBD";

// The value of the reference "&#...;" at from, with its length; -1 when
// there is none.
qint64 reference(const char *data, int from, int end, int *length)
{
    uint code = 0;
    const int found = XmlChars::reference(data, from, end, &code);
    if (!found)
        return -1;
    *length = found;
    return code;
}

} // namespace

ListReader::ListReader(const QByteArray &body)
    : m_body(body)
    , m_end(body.size())
{
    // Zero bytes that pad the end are no part of the list.
    while (m_end > 0 && m_body.at(m_end - 1) == '\0')
        --m_end;
}

bool ListReader::feed()
{
    if (m_next >= m_end)
        return false;
    const char *data = m_body.constData();
    int stop = qMin(m_end, m_next + PieceBytes);
    if (stop < m_end) {
        // Looked for within the piece only: a body with no '>' is not walked
        // again for each piece.
        int tagEnd = stop - 1;
        while (tagEnd >= m_next && data[tagEnd] != '>')
            --tagEnd;
        int amp = stop - 1;
        while (amp > stop - 16 && amp > m_next && data[amp] != '&')
            --amp;
        if (tagEnd >= m_next) {
            stop = tagEnd + 1;
        } else if (amp > m_next && data[amp] == '&') {
            stop = amp; // a text longer than a piece: no reference is cut either
        } else {
            // Nor a character: the piece ends before its first byte.
            for (int k = 0; k < 3 && stop > m_next + 1 && (uchar(data[stop]) & 0xC0) == 0x80; ++k)
                --stop;
        }
    }
    QByteArray piece;
    piece.reserve(stop - m_next);
    int clean = m_next;
    for (int i = m_next; i < stop; ++i) {
        const uchar c = uchar(data[i]);
        int length = 1;
        if (c == '&' && i + 1 < stop && data[i + 1] == '#') {
            const qint64 value = reference(data, i, stop, &length);
            if (value < 0 || XmlChars::allowed(uint(value)))
                continue;
            // The two halves of a character, each referred to on its own:
            // the character they make.
            int second = 0;
            const qint64 low = value >= 0xD800 && value <= 0xDBFF && i + length + 1 < stop
                    && data[i + length] == '&' && data[i + length + 1] == '#'
                ? reference(data, i + length, stop, &second)
                : -1;
            if (low >= 0xDC00 && low <= 0xDFFF) {
                const uint whole = 0x10000 + ((uint(value) - 0xD800) << 10) + (uint(low) - 0xDC00);
                piece.append(data + clean, i - clean);
                const char utf8[] = {char(0xF0 | (whole >> 18)), char(0x80 | ((whole >> 12) & 0x3F)),
                                     char(0x80 | ((whole >> 6) & 0x3F)), char(0x80 | (whole & 0x3F))};
                piece.append(utf8, 4);
                clean = i + length + second;
                i = clean - 1;
                continue;
            }
        } else if (c >= 0x80) {
            length = XmlChars::utf8Length(data, i, stop);
            if (length) {
                i += length - 1;
                continue;
            }
            length = 1;
        } else if (c >= 0x20 || c == 0x9 || c == 0xA || c == 0xD) {
            continue;
        }
        piece.append(data + clean, i - clean);
        piece.append(Replacement);
        ++m_replaced;
        clean = i + length;
        i = clean - 1;
    }
    piece.append(data + clean, stop - clean);
    m_next = stop;
    m_reader.addData(piece);
    return true;
}

QXmlStreamReader::TokenType ListReader::readNext()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++m_depth > FieldBounds::Depth) {
            // No list of ours nests more than a few levels.
            m_reader.raiseError(QStringLiteral("nested deeper than %1 levels").arg(FieldBounds::Depth));
            return QXmlStreamReader::Invalid;
        }
        if (token == QXmlStreamReader::EndElement)
            --m_depth;
        if (token != QXmlStreamReader::Invalid || m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        if (!feed())
            return token;
    }
}

bool ListReader::readNextStartElement()
{
    while (readNext() != QXmlStreamReader::Invalid) {
        if (m_reader.isEndElement())
            return false;
        if (m_reader.isStartElement())
            return true;
        if (m_reader.isEndDocument())
            return false;
    }
    return false;
}

bool ListReader::idReplaced(const QXmlStreamAttributes &attributes)
{
    return attributes.value(QLatin1String("s1")).contains(QChar::ReplacementCharacter);
}

void ListReader::countCleaned(const QXmlStreamAttributes &attributes, Tally *tally) const
{
    const bool cleaned = m_textReplaced
        || std::any_of(attributes.begin(), attributes.end(), [](const QXmlStreamAttribute &attribute) {
               return attribute.value().contains(QChar::ReplacementCharacter);
           });
    if (cleaned && tally->cleaned++ == 0)
        tally->firstCleaned = attributes.value(QLatin1String("s1")).toString();
}

void ListReader::report(const Names &names, int most, bool cut, const Tally &tally) const
{
    if (cut)
        qCWarning(names.category) << names.list << "cut to its first" << most << names.entries;
    // Once per list, with counts and an id: names are private.
    if (m_replaced || tally.cleaned || tally.leftOut) {
        qCWarning(names.category).noquote().nospace()
            << names.list << ": " << m_replaced << " characters XML cannot carry replaced, " << tally.cleaned
            << " entries cleaned (the first: " << tally.firstCleaned << "), " << tally.leftOut
            << " left out for their id";
    }
}

void ListReader::skipCurrentElement()
{
    readElementText(0);
}

QString ListReader::readElementText(int max)
{
    QString text;
    int depth = 1;
    while (depth && readNext() != QXmlStreamReader::Invalid) {
        if (m_reader.isEndElement())
            --depth;
        else if (m_reader.isStartElement())
            ++depth;
        else if (m_reader.isCharacters() && text.size() < max)
            text += m_reader.text().left(max - text.size());
    }
    m_textReplaced = m_textReplaced || text.contains(QChar::ReplacementCharacter);
    return text;
}
