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

bool setContent(QDomDocument &document, const QString &xml, const QLoggingCategory &category)
{
    switch (depthCheck(xml)) {
    case Check::TooDeep:
        qCWarning(category).nospace() << "refused XML of " << xml.size() << " characters nested deeper than "
                                      << MaxDepth << " levels";
        return false;
    case Check::Declaration:
        qCWarning(category).nospace() << "refused XML of " << xml.size() << " characters with a declaration";
        return false;
    case Check::Within:
        break;
    }
    return document.setContent(xml);
}

} // namespace BoundedXml
