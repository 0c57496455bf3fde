/*
 * Splits a multipart/form-data body into named parts and looks them up by name. parse takes the
 * boundary from the content type, walks the body from one delimiter to the next and hands each
 * stretch between them to parsePart, which reads the headers, strips the value's line break and
 * appends to m_parts. The lookups read that list, so they describe the latest parse. After a
 * failed parse the list still holds the parts read before the fault.
 */
#include "multipartform.h"

#include <QRegularExpression>

bool MultipartForm::parse(const QByteArray &contentType, const QByteArray &body, QString *error)
{
    m_parts.clear();
    static const QByteArray prefix = "multipart/form-data; boundary=";
    if (!contentType.startsWith(prefix) || contentType.size() == prefix.size()) {
        *error = QStringLiteral("content type \"%1\"").arg(QString::fromLatin1(contentType));
        return false;
    }
    // For the content type "multipart/form-data; boundary=abc" the delimiter is "--abc". The
    // closing form "--abc--" starts with the same bytes, so one search finds both.
    const QByteArray delimiter = "--" + contentType.mid(prefix.size());
    if (!body.startsWith(delimiter + "\r\n")) {
        *error = QStringLiteral("the body does not open with its boundary");
        return false;
    }
    m_closed = false;
    // At the top of each round from stands just behind a delimiter, and the next bytes tell
    // whether the body closes or another part follows.
    int from = delimiter.size();
    while (true) {
        if (body.mid(from) == "--\r\n") {
            m_closed = true; // the closing boundary ends the body
            return true;
        }
        if (body.mid(from, 2) != "\r\n") {
            *error = QStringLiteral("boundary followed by neither a line break nor \"--\"");
            return false;
        }
        from += 2;
        const int next = body.indexOf(delimiter, from);
        if (next < 0) // the last value runs to the end of the body
            return parsePart(body.mid(from), true, false, error);
        // The closing state must be known before the part is parsed, because it decides which line
        // break ends the value.
        const bool closing = body.mid(next + delimiter.size(), 2) == "--";
        if (!parsePart(body.mid(from, next - from), false, closing, error))
            return false;
        from = next + delimiter.size();
    }
}

bool MultipartForm::parsePart(const QByteArray &raw, bool last, bool closing, QString *error)
{
    const int headEnd = raw.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        *error = QStringLiteral("a part without the empty line after its headers");
        return false;
    }
    Part part;
    static const QRegularExpression disposition(
        QStringLiteral("^Content-Disposition: form-data; name=\"([^\"]*)\"(?:; filename=\"([^\"]*)\")?$"));
    // The cut at headEnd drops the last header's CR LF, so only the earlier lines still carry a CR
    // to remove.
    for (const QByteArray &line : raw.left(headEnd).split('\n')) {
        const QString header = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        const QRegularExpressionMatch m = disposition.match(header);
        if (m.hasMatch()) {
            part.name = m.captured(1);
            part.fileName = m.captured(2);
            // An unmatched group is null, while filename="" gives an empty string that is not
            // null, so an empty file name still marks a file part.
            part.hasFileName = !m.captured(2).isNull();
            // Quotes and line breaks of a file name come escaped.
            part.fileName.replace(QLatin1String("%22"), QLatin1String("\""))
                .replace(QLatin1String("%0D"), QLatin1String("\r"))
                .replace(QLatin1String("%0A"), QLatin1String("\n"));
        } else if (header.startsWith(QLatin1String("Content-Type: "))) {
            part.contentType = header.mid(14);
        } else {
            *error = QStringLiteral("part header \"%1\"").arg(header);
            return false;
        }
    }
    if (part.name.isEmpty()) {
        *error = QStringLiteral("a part without a name");
        return false;
    }
    // Skips the four bytes of the empty line. A text value "hi\n" then loses one byte and a file's
    // "hi\r\n" two, leaving "hi" in both cases.
    part.data = raw.mid(headEnd + 4);
    if (!last) {
        // Text values end with a bare line feed, file data and the value
        // before the closing boundary with CR LF.
        const QByteArray end = part.hasFileName || closing ? QByteArray("\r\n") : QByteArray("\n");
        if (!part.data.endsWith(end)) {
            *error = QStringLiteral("part \"%1\" does not end with its line break").arg(part.name);
            return false;
        }
        part.data.chop(end.size());
    }
    m_parts.append(part);
    return true;
}

QStringList MultipartForm::names() const
{
    QStringList out;
    for (const Part &p : m_parts)
        out.append(p.name);
    return out;
}

// A missing part and a part with an empty value both give an empty array; part() tells them apart.
QByteArray MultipartForm::value(const QString &name) const
{
    const Part *p = part(name);
    return p ? p->data : QByteArray();
}

// With duplicate names the first part wins. The pointer leads into m_parts and must not be used
// after another parse.
const MultipartForm::Part *MultipartForm::part(const QString &name) const
{
    for (const Part &p : m_parts) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}
