#include "applicationnotice.h"

#include "Network/fieldbounds.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QString ApplicationNotice::NoticeRoot = QStringLiteral("app_data");

namespace {

// A link or reference kept whole or not at all.
QString wholeAddress(const QString &text)
{
    return text.size() <= FieldBounds::Address ? text : QString();
}

} // namespace

ApplicationNotice ApplicationNotice::read(const QString &xml)
{
    ApplicationNotice notice;
    bool keyed = false;
    // Read as a stream: a deep document costs no stack, a long text no tree.
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++depth == 1) {
            notice.root = reader.name().toString();
            continue;
        }
        if (depth != 2)
            continue;
        const QString name = reader.name().toString();
        const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        --depth;
        if (name == QLatin1String("title"))
            notice.title = FieldBounds::line(text, FieldBounds::NoticeTitle);
        else if (name == QLatin1String("desc"))
            notice.desc = FieldBounds::cut(text, FieldBounds::NoticeDescription);
        else if (name == QLatin1String("url"))
            notice.url = wholeAddress(text);
        else if (name == QLatin1String("icon"))
            notice.icon = wholeAddress(text);
        else if (name == QLatin1String("app_name") && !keyed) {
            notice.appKey = FieldBounds::line(text, FieldBounds::ApplicationKey);
            keyed = true;
        }
    }
    if (reader.hasError())
        return ApplicationNotice();
    notice.wellFormed = true;
    return notice;
}

QString ApplicationNotice::toXml() const
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartElement(root.isEmpty() ? NoticeRoot : root);
    writer.writeTextElement(QStringLiteral("app_name"), appKey);
    writer.writeTextElement(QStringLiteral("title"), title);
    writer.writeTextElement(QStringLiteral("icon"), icon);
    writer.writeTextElement(QStringLiteral("desc"), desc);
    writer.writeTextElement(QStringLiteral("url"), url);
    writer.writeEndElement();
    return xml;
}
