/*
 * Builds message bodies as strings from fixed templates, without an XML writer. Names, ids and
 * texts pass through one escaping routine on their way in, while ready-made child elements are
 * inserted as they are. Two functions edit a finished body by searching for its literal closing
 * tags, so they depend on the exact form the templates write. The subject cut is separate and
 * counts UTF-8 bytes.
 */
#include "vmfbody.h"

#include "Network/xmlchars.h"

const QString VmfBody::DefaultFileServer = QStringLiteral("FileServer_Default");

namespace {

// For a<"b" the text form is a&lt;"b" and the attribute form a&lt;&quot;b&quot;.
QString escaped(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole before the next test, which would otherwise drop both
        // halves.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || !XmlChars::allowed(c.unicode()))
            continue;
        switch (c.unicode()) {
        case '&':
            out.append(QLatin1String("&amp;"));
            break;
        case '<':
            out.append(QLatin1String("&lt;"));
            break;
        case '>':
            out.append(QLatin1String("&gt;"));
            break;
        case '"':
            // A quote would end an attribute value, but is ordinary inside element content.
            if (attribute)
                out.append(QLatin1String("&quot;"));
            else
                out.append(c);
            break;
        default:
            out.append(c);
        }
    }
    return out;
}

QString fileElement(const QString &fileName, quint64 size, const QString &host, int type,
                    const QString &fileId)
{
    // Passing all values in one arg call fills the places in a single pass, so a file name
    // containing "%2" stays as it is. The name is written twice, escaped once for the attribute
    // and once for the content.
    return QStringLiteral("<File name=\"%1\" size=\"%2\" fshost=\"%3\" type=\"%4\">%5;%6</File>")
        .arg(VmfBody::escapeAttribute(fileName), QString::number(size),
             VmfBody::escapeAttribute(host), QString::number(type),
             VmfBody::escapeText(fileName), VmfBody::escapeText(fileId));
}

QString serverAddress(const QString &host, quint16 port)
{
    return QStringLiteral("%1:%2").arg(host).arg(port);
}

} // namespace

QString VmfBody::escapeText(const QString &text)
{
    return escaped(text, false);
}

QString VmfBody::escapeAttribute(const QString &value)
{
    return escaped(value, true);
}

QString VmfBody::textElement(const QString &text)
{
    return QStringLiteral("<Text>%1</Text>").arg(escapeText(text));
}

QString VmfBody::mentionElement(const QString &userId, const QString &name)
{
    return QStringLiteral("<at>%1;%2</at>").arg(escapeText(userId), escapeText(name));
}

QString VmfBody::pictureElement(const QString &fileName, qint64 size, const QString &fileId)
{
    // Two blanks before fshost: the form peers have always written.
    return QStringLiteral("<File name=\"%1\" size=\"%2\"  fshost=\"%3\" type=\"%4\">%5;%6</File>")
        .arg(escapeAttribute(fileName), QString::number(size), DefaultFileServer,
             QString::number(Picture), escapeText(fileName), escapeText(fileId));
}

// The children must already be escaped elements; escaping them here would turn their tags into
// text.
QString VmfBody::typedMessage(const QString &family, int pointSize, const QString &children)
{
    return QStringLiteral("<VMF><Font name=\"%1\" size=\"%2\" flags=\"1\" />%3</VMF>")
        .arg(escapeAttribute(family), QString::number(pointSize), children);
}

// The host and port become the fshost value, unlike picture and attachment elements, which carry
// DefaultFileServer.
QString VmfBody::fileMessage(const QString &fileName, quint64 size, const QString &host,
                             quint16 port, bool folder, const QString &fileId)
{
    return QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />%1</VMF>")
        .arg(fileElement(fileName, size, serverAddress(host, port), folder ? Folder : File, fileId));
}

QString VmfBody::voiceMessage(const QString &fileName, quint64 size, const QString &host,
                              quint16 port, const QString &fileId)
{
    return QStringLiteral("<VMF>%1</VMF>")
        .arg(fileElement(fileName, size, serverAddress(host, port), Voice, fileId));
}

QString VmfBody::autoReply(const QString &text)
{
    return QStringLiteral("<VMF><Font name=\"宋体\" size=\"15\" clr=\"0\" flags=\"1\" />%1</VMF>")
        .arg(textElement(text));
}

// Each call inserts directly before the closing tag, so repeated calls keep the attachments in
// call order.
QString VmfBody::addAttachment(const QString &body, const QString &fileName, quint64 size,
                               const QString &fileId)
{
    const QString element =
        QStringLiteral("<File name=\"%1\" size=\"%2\"  fshost=\"%3\" type=\"%4\">%5;%6</File>")
            .arg(escapeAttribute(fileName), QString::number(size), DefaultFileServer,
                 QString::number(File), escapeText(fileName), escapeText(fileId));
    QString out = body;
    const int end = out.lastIndexOf(QLatin1String("</VMF>"));
    // Without a closing tag the body comes back unchanged, with no attachment.
    if (end < 0)
        return out;
    return out.insert(end, element);
}

QString VmfBody::replaceFileId(const QString &body, const QString &offeredId,
                               const QString &storedId)
{
    // An empty id would match every element whose id is empty.
    if (offeredId.isEmpty() || offeredId == storedId)
        return body;
    QString out = body;
    // The semicolon and the closing tag bound the match, so replacing id 12 leaves 112 and 123
    // alone. Both ids are escaped because the body holds them escaped. Every element with the
    // offered id changes.
    return out.replace(QStringLiteral(";%1</File>").arg(escapeText(offeredId)),
                       QStringLiteral(";%1</File>").arg(escapeText(storedId)));
}

// Counts UTF-8 bytes while stepping through UTF-16 units. With three-byte characters, 26 take 78
// bytes and a 27th would make 81, so 26 are kept.
QString VmfBody::cutSubject(const QString &subject)
{
    int bytes = 0;
    int end = 0;
    const int n = subject.size();
    while (end < n) {
        const ushort u = subject.at(end).unicode();
        int units = 1;
        int size;
        // A surrogate pair is two units but one four-byte character; taking both together keeps
        // the cut from splitting it.
        if (QChar::isHighSurrogate(u) && end + 1 < n && subject.at(end + 1).isLowSurrogate()) {
            units = 2;
            size = 4;
        } else if (u < 0x80) {
            size = 1;
        } else if (u < 0x800) {
            size = 2;
        } else {
            size = 3; // a lone surrogate half goes out as U+FFFD
        }
        // Tested before the character is counted, so a subject of exactly 80 bytes stays whole.
        if (bytes + size > SubjectBytes)
            break;
        bytes += size;
        end += units;
    }
    return subject.left(end);
}
