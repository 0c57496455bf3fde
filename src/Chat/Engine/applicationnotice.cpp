#include "applicationnotice.h"

#include "Network/boundedbody.h"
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
    return read(xml, false);
}

ApplicationNotice ApplicationNotice::read(const QByteArray &bytes)
{
    qint64 beyond = 0;
    const QString start = BoundedBody::text(bytes, FieldBounds::NoticeRead, &beyond);
    return read(start, beyond > 0);
}

ApplicationNotice ApplicationNotice::read(const QString &xml, bool inPart)
{
    ApplicationNotice notice;
    bool keyed = false;
    // A child's text is kept up to the longest bound and one more character:
    // enough to cut each field, or to know a link is too long.
    constexpr int Kept = FieldBounds::Address + 1;
    const auto take = [&notice, &keyed](const QString &name, const QString &text) {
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
    };
    // Read as a stream: a long text costs no tree, a deep one no stack. A
    // notice read in part ends in a '<' of its own, so that its last text
    // comes out before the reader stops.
    QXmlStreamReader reader(inPart ? xml + QLatin1Char('<') : xml);
    int depth = 0;
    QString child;
    QString text;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Nested past what any document from outside is read to: as
            // one that does not parse.
            if (++depth > FieldBounds::Depth)
                return ApplicationNotice();
            if (depth == 1) {
                notice.root = reader.name().toString();
            } else if (depth == 2) {
                child = reader.name().toString();
                text.clear();
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 2 && text.size() < Kept)
                text += reader.text().left(Kept - text.size());
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 2)
                take(child, text);
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        // Past the end of what was read: a child cut there is kept if a cut
        // text of its kind is.
        const bool atTheEnd = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError
            || reader.characterOffset() >= xml.size();
        if (!inPart || notice.root.isEmpty() || !atTheEnd)
            return ApplicationNotice();
        if (depth >= 2 && child != QLatin1String("url") && child != QLatin1String("icon"))
            take(child, text);
    }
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
