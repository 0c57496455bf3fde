#include "boundedxml.h"

#include <QDomDocument>
#include <QLoggingCategory>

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
    // Markup is ASCII, and in UTF-8 (or GBK) no byte of another character
    // reads as '<', '>', '/', '!', '?' or a quote: bytes as Latin-1 show
    // every tag.
    return !refused(depthCheck(QString::fromLatin1(xml)), xml.size(), category) && document.setContent(xml);
}

} // namespace BoundedXml
