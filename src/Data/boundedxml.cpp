#include "boundedxml.h"

#include "Network/xmlchars.h"

#include <QDomDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextCodec>

namespace BoundedXml {

namespace {

// The position just past the end marker, or -1 when it never comes.
int skipPast(const QString &xml, int from, QLatin1String end)
{
    const int at = xml.indexOf(end, from);
    return at < 0 ? -1 : at + end.size();
}

} // namespace

// QXmlStreamReader would be exact, but it stops at the first thing it finds
// wrong, such as an undeclared "&nbsp;", where the DOM reader reads on; the
// check has to see every tag that reader may build.
Check depthCheck(const QString &xml, int maxDepth)
{
    int depth = 0;
    int i = 0;
    const int size = xml.size();
    while ((i = xml.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (xml.midRef(i, 4) == QLatin1String("<!--")) {
            i = skipPast(xml, i + 4, QLatin1String("-->"));
        } else if (xml.midRef(i, 9) == QLatin1String("<![CDATA[")) {
            i = skipPast(xml, i + 9, QLatin1String("]]>"));
        } else if (xml.midRef(i, 2) == QLatin1String("<?")) {
            i = skipPast(xml, i + 2, QLatin1String("?>"));
        } else if (xml.midRef(i, 2) == QLatin1String("<!")) {
            return Check::Declaration;
        } else if (xml.midRef(i, 2) == QLatin1String("</")) {
            depth = qMax(0, depth - 1);
            i = skipPast(xml, i + 2, QLatin1String(">"));
        } else {
            // A start tag; quoted values may hold '>'.
            int j = i + 1;
            QChar quote;
            for (; j < size; ++j) {
                const QChar c = xml.at(j);
                if (!quote.isNull()) {
                    if (c == quote)
                        quote = QChar();
                } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                    quote = c;
                } else if (c == QLatin1Char('>')) {
                    break;
                }
            }
            if (j >= size || xml.at(j - 1) != QLatin1Char('/')) {
                if (++depth > maxDepth)
                    return Check::TooDeep;
            }
            i = j + 1;
        }
        if (i < 0 || i >= size)
            break;
    }
    return Check::Within;
}

namespace {

// Bytes as the DOM reader decodes them: a byte order mark, UTF-16 or
// UTF-32 told by the zero bytes around the first '<', else UTF-8, and then
// the encoding the declaration names, if the codecs know it.
QString decoded(const QByteArray &xml)
{
    const auto at = [&xml](int i) { return i < xml.size() ? uchar(xml.at(i)) : uchar(0xff); };
    int mib = 106; // UTF-8
    if ((at(0) == 0 && at(1) == 0 && at(2) == 0xfe && at(3) == 0xff)
        || (at(0) == 0xff && at(1) == 0xfe && at(2) == 0 && at(3) == 0))
        mib = 1017; // UTF-32 with a byte order mark
    else if (at(0) == '<' && at(1) == 0 && at(2) == 0 && at(3) == 0)
        mib = 1019; // UTF-32LE
    else if (at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) == '<')
        mib = 1018; // UTF-32BE
    else if ((at(0) == 0xfe && at(1) == 0xff) || (at(0) == 0xff && at(1) == 0xfe))
        mib = 1015; // UTF-16 with a byte order mark
    else if (at(0) == '<' && at(1) == 0)
        mib = 1014; // UTF-16LE
    else if (at(0) == 0 && at(1) == '<')
        mib = 1013; // UTF-16BE
    QTextCodec *codec = QTextCodec::codecForMib(mib);
    const QString text = codec->toUnicode(xml);
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml\\s[^>]*?encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QRegularExpressionMatch match = declaration.match(text.left(256));
    if (match.hasMatch()) {
        QTextCodec *declared = QTextCodec::codecForName(match.captured(1).toLatin1());
        if (declared && declared->mibEnum() != mib)
            return declared->toUnicode(xml);
    }
    return text;
}

bool refused(Check check, int size, const QLoggingCategory &category)
{
    switch (check) {
    case Check::TooDeep:
        qCWarning(category).nospace() << "refused XML of length " << size << " nested deeper than " << MaxDepth
                                      << " levels";
        return true;
    case Check::Declaration:
        qCWarning(category).nospace() << "refused XML of length " << size << " with a declaration";
        return true;
    case Check::Within:
        break;
    }
    return false;
}

} // namespace

bool setContent(QDomDocument &document, const QString &xml, const QLoggingCategory &category)
{
    return !refused(depthCheck(xml), xml.size(), category) && document.setContent(xml);
}

bool setContent(QDomDocument &document, const QByteArray &xml, const QLoggingCategory &category)
{
    // The reader is given the very text that was checked: a byte view shows
    // no tag of UTF-16, and would stop at its first zero byte anyway.
    const QString text = decoded(xml);
    return !refused(depthCheck(text), xml.size(), category) && document.setContent(text);
}

namespace {

// The length of a character reference at i that names a character XML does
// not allow, or 0 for anything else.
int forbiddenReference(const char *data, int size, int i)
{
    uint code = 0;
    const int length = XmlChars::reference(data, i, size, &code);
    return length && !XmlChars::allowed(code) ? length : 0;
}

} // namespace

QByteArray replaceForbidden(const QByteArray &xml, int *count)
{
    *count = 0;
    const char *data = xml.constData();
    const int size = xml.size();
    // Wider encodings have zero bytes in every character: left to the reader.
    if (size >= 2 && (data[0] == 0 || data[1] == 0 || uchar(data[0]) == 0xFE || uchar(data[0]) == 0xFF))
        return xml;
    // Another declared encoding is read as its codec says; only what every
    // encoding of ASCII shares is judged then.
    const int declarationEnd = xml.startsWith("<?xml") ? xml.indexOf("?>") : -1;
    const QByteArray declaration = declarationEnd > 0 ? xml.left(declarationEnd).toLower() : QByteArray();
    const bool utf8 = !declaration.contains("encoding") || declaration.contains("utf-8")
        || declaration.contains("utf8");
    static const QByteArray marker = QString(Replaced).toUtf8();
    QByteArray out;
    int copied = 0;
    for (int i = 0; i < size;) {
        // Printable ASCII other than a reference is always kept: a list of
        // megabytes is mostly that.
        while (i < size && uchar(data[i]) >= 0x20 && uchar(data[i]) < 0x80 && data[i] != '&')
            ++i;
        if (i >= size)
            break;
        const uchar b = uchar(data[i]);
        int keep = 0;
        int drop = 0;
        if (b == '&') {
            drop = forbiddenReference(data, size, i);
            keep = drop ? 0 : 1;
        } else if (b < 0x80) {
            keep = XmlChars::allowed(b) ? 1 : 0;
            drop = keep ? 0 : 1;
        } else if (!utf8) {
            keep = 1;
        } else {
            keep = XmlChars::utf8Length(data, i, size);
            drop = keep ? 0 : 1;
        }
        if (drop) {
            if (out.isEmpty())
                out.reserve(size + 64);
            out.append(data + copied, i - copied);
            // A reference stands for itself in any encoding.
            out.append(utf8 ? marker : QByteArrayLiteral("&#xFDD0;"));
            i += drop;
            copied = i;
            ++*count;
        } else {
            i += keep;
        }
    }
    if (*count == 0)
        return xml;
    out.append(data + copied, size - copied);
    return out;
}

} // namespace BoundedXml
